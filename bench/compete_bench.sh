#!/usr/bin/env bash
# The competition lists under load, as bench/api_bench.sh measures the details: wrk, 64
# loopback connections, against ludobrisk-api (SQLite, one request thread, pinned to
# LB_BENCH_CORE) holding a league of 10,000 entrants, 300 challenges and 20 tournaments
# (prepared by api_compete_bench). Prints requests/s and p99 of "get_tournaments",
# "getchallanges" and "getleagueusers" (the 10,000-entrant league); then the 1,024-place
# tournament settled from recorded tables. Nothing here is asserted.
#
# usage: bench/compete_bench.sh [BUILD_DIR]   (default build/release; builds nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
CORE="${LB_BENCH_CORE:-2}"
CLIENT_CORES="${LB_BENCH_CLIENT_CORES:-4-7}"
SECONDS_EACH="${LB_BENCH_SECONDS:-10}"
API="$BUILD/services/api/ludobrisk-api"
PREP="$BUILD/bench/api_compete_bench"
for tool in wrk taskset python3; do
  command -v "$tool" >/dev/null || { echo "compete_bench: $tool missing" >&2; exit 1; }
done
[ -x "$API" ] && [ -x "$PREP" ] || { echo "compete_bench: build $BUILD first" >&2; exit 1; }

WORK="$(mktemp -d /tmp/lbcompete-XXXXXX)"
API_PID=""
cleanup() {
  [ -n "$API_PID" ] && kill "$API_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

python3 - "$WORK/seed.json" <<'PY'
import json, sys
seed = json.load(open("services/api/seed.json"))
seed["leagues"] = [{"id": "BIG", "title": "Big", "game": 2, "entry_fee": 10,
                    "total_spots": 10000, "total_chances": 3, "prizepool": 50000,
                    "start_in": 86400, "end_in": 172800, "result_in": 180000,
                    "pool": [{"rank_from": 1, "rank_to": 1, "prize_amount": 20000},
                             {"rank_from": 2, "rank_to": 1001, "prize_amount": 30}]}]
seed["tournaments"] = [{"id": "T%d" % i, "title": "Cup %d" % i, "entry_fee": 10, "rounds": 3,
                        "prize1": 80, "prize2": 40, "prize3": 20, "start_in": 3600 + i}
                       for i in range(20)]
json.dump(seed, open(sys.argv[1], "w"))
PY
mkdir -p "$WORK/data"
read -r PLAYER_ID TOKEN <<<"$("$PREP" prepare "$WORK/data" "$WORK/seed.json" 2>/dev/null | tail -1)"
echo '{"connections_per_address": 256}' >"$WORK/settings.json"
taskset -c "$CORE" "$API" --listen 127.0.0.1:0 --data "$WORK/data" --seed "$WORK/seed.json" \
  --settings "$WORK/settings.json" --threads 1 >"$WORK/api.out" 2>&1 &
API_PID=$!
for _ in $(seq 200); do
  if head -1 "$WORK/api.out" 2>/dev/null | grep -q '^listening on '; then break; fi
  sleep 0.05
done
PORT="$(head -1 "$WORK/api.out" | sed 's/.*://')"

# wrk posting FORM to PATH; prints "rate p99".
run_wrk() {
  cat >"$WORK/post.lua" <<LUA
wrk.method = "POST"
wrk.body = "playerid=$PLAYER_ID&$2"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Authorization"] = "Bearer $TOKEN"
LUA
  local out
  out="$(taskset -c "$CLIENT_CORES" wrk -t4 -c64 -d"${SECONDS_EACH}s" --latency -s "$WORK/post.lua" \
    "http://127.0.0.1:$PORT/$1")"
  local non2xx
  non2xx="$(echo "$out" | awk '/Non-2xx/ {print $NF}')"
  [ -n "$non2xx" ] && echo "compete_bench: $non2xx answers were not 2xx for $1" >&2
  echo "$(echo "$out" | awk '/Requests\/sec/ {print $2}') $(echo "$out" | awk '$1 == "99%" {print $2}')"
}

for case in "api/player/get_tournaments status=0" "api/player/getchallanges x=" \
            "api/player/getleagueusers matchid=BIG"; do
  read -r path form <<<"$case"
  read -r rate p99 <<<"$(run_wrk "$path" "$form")"
  printf '%-28s %10s req/s   p99 %s\n' "$path" "$rate" "$p99"
done
"$PREP" --benchmark_filter=SettleTournament 2>/dev/null | grep -E "^BM_"
