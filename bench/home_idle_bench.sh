#!/usr/bin/env bash
# Home at rest in a real window, signed in against a local backend and room
# server (as the run script starts them) whose two
# banners' pictures come from a loopback web server, so the banners slide:
# frames and CPU with the first-visit notice open, then closed, through
# idle_window_bench.sh. Run from the tree's root after a release build:
#
#   [LB_BENCH_CORE=N] [LB_BENCH_STILL=1] bench/home_idle_bench.sh [APP]
#
# LB_BENCH_STILL=1 serves no banner pictures (the addresses answer 404), so nothing
# on Home moves: what is left is the cost of being signed in with the socket open.
set -euo pipefail
cd "$(dirname "$0")/.."
app="${1:-build/release/client/app/ludobrisk}"
core="${LB_BENCH_CORE:-$(($(nproc) - 1))}"  # the core the app is pinned to
api=build/release/services/api/ludobrisk-api
rooms=build/release/services/rooms/ludobrisk-rooms
work="$(mktemp -d "${TMPDIR:-/tmp}/lb-home.XXXXXX")"
api_pid=""
web_pid=""
rooms_pid=""
trap 'for p in $api_pid $web_pid $rooms_pid; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/api" "$work/web/banners"
if [[ "${LB_BENCH_STILL:-0}" != 1 ]]; then
  cp assets/art/coin.png "$work/web/banners/welcome.png"
  cp assets/art/star.png "$work/web/banners/refer.png"
fi
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/web" >"$work/web.out" 2>&1 &
web_pid=$!
for _ in $(seq 1 100); do
  grep -q 'port [0-9]' "$work/web.out" 2>/dev/null && break
  sleep 0.1
done
web_port="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/web.out" | head -n 1)"
sed "s|https://ludobrisk.example/|http://127.0.0.1:$web_port/|g" services/api/seed.json \
  >"$work/api/seed.json"
export LUDOBRISK_SERVICE_KEY="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')"
"$api" --data "$work/api" --listen 127.0.0.1:0 >"$work/api.out" 2>"$work/api.err" &
api_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$work/api.out" 2>/dev/null && break
  sleep 0.1
done
port="$(head -n 1 "$work/api.out" | sed 's/.*:\([0-9]*\)$/\1/')"
url="http://127.0.0.1:$port/"
"$rooms" --listen 127.0.0.1:0 --api "$url" >"$work/rooms.out" 2>"$work/rooms.err" &
rooms_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$work/rooms.out" 2>/dev/null && break
  sleep 0.1
done
rooms_port="$(head -n 1 "$work/rooms.out" | sed 's/.*:\([0-9]*\)$/\1/')"
python3 tools/sign_in/sign_in.py --api "$url" --sms-log "$work/api/sms.log" \
  --mobile 9876500001 --name Bench --store "$work/dev/ludobrisk/prefs.db" >/dev/null
unset LUDOBRISK_SERVICE_KEY
export LB_BASE_URL="$url" LB_ROOMS_URL="ws://127.0.0.1:$rooms_port/" LB_BENCH_DATA="$work/dev"
echo "home, notice open:   $(bench/idle_window_bench.sh "$app" --warmup 10 --core "$core" -- --step-timeout 60 --wait Coins)"
echo "home, notice closed: $(bench/idle_window_bench.sh "$app" --warmup 10 --core "$core" -- --step-timeout 60 --tap NoticeClose --wait Coins)"
