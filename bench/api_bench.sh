#!/usr/bin/env bash
# Measures ludobrisk-api beside the ceilings of this machine, in one run on one pinned core,
# so the figures read as ratios that hold elsewhere:
#   - wrk, 64 loopback connections posting "api/player/details" to ludobrisk-api (SQLite, then
#     PostgreSQL), and the same load against nginx (one worker) answering a fixed JSON text of
#     the same size;
#   - the sign-up grant path (one durable transaction: player, account, grant movement,
#     session) against pgbench -N (a durable update-and-insert transaction) on one PostgreSQL
#     cluster, and the same path on SQLite;
#   - settled paid sessions with 64 tables in flight on SQLite (open and record, two write
#     transactions each) and their record-to-commit p99, beside this disk's fsync rate (the
#     ceiling of one durable commit at a time).
# The server under test (ludobrisk-api, nginx) runs on LB_BENCH_CORE, PostgreSQL on
# LB_BENCH_DB_CORE (for pgbench and the grant path alike, so they compare on one core), load
# generators on LB_BENCH_CLIENT_CORES. On its one core ludobrisk-api runs one request thread
# on SQLite and LB_BENCH_PG_THREADS on PostgreSQL (a thread waiting for the database leaves
# the core to the others).
# Nothing here is asserted.
#
# usage: bench/api_bench.sh [BUILD_DIR]   (default build/release; builds nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
CORE="${LB_BENCH_CORE:-2}"
DB_CORE="${LB_BENCH_DB_CORE:-3}"
CLIENT_CORES="${LB_BENCH_CLIENT_CORES:-4-7}"
PG_THREADS="${LB_BENCH_PG_THREADS:-4}"
API_THREADS=1
SECONDS_EACH="${LB_BENCH_SECONDS:-10}"
API="$BUILD/services/api/ludobrisk-api"
LEDGER="$BUILD/bench/api_ledger_bench"
SESSIONS="$BUILD/bench/api_session_bench"
PGBIN=/usr/lib/postgresql/15/bin
for tool in wrk nginx taskset curl python3; do
  command -v "$tool" >/dev/null || { echo "api_bench: $tool missing (bash scripts/setup.sh --bench)" >&2; exit 1; }
done
[ -x "$API" ] && [ -x "$LEDGER" ] || { echo "api_bench: build $BUILD first" >&2; exit 1; }

WORK="$(mktemp -d /tmp/lbbench-XXXXXX)"
chmod 755 "$WORK"
PIDS=()
cleanup() {
  for p in "${PIDS[@]}"; do kill "$p" 2>/dev/null || true; done
  if [ -f "$WORK/pg/data/postmaster.pid" ]; then
    kill -QUIT "$(head -1 "$WORK/pg/data/postmaster.pid")" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }

# Starts ludobrisk-api pinned to CORE; sets API_PORT.
start_api() {
  local out="$WORK/api-$1.out"
  # wrk's 64 connections come from one address: let it hold them all.
  echo '{"connections_per_address": 256}' >"$WORK/settings.json"
  taskset -c "$CORE" "$API" --listen 127.0.0.1:0 --data "$WORK/api-$1" --settings "$WORK/settings.json" \
    --threads "$API_THREADS" "${@:2}" >"$out" 2>&1 &
  API_PID=$!
  PIDS+=("$API_PID")
  for _ in $(seq 200); do
    if head -1 "$out" 2>/dev/null | grep -q '^listening on '; then break; fi
    sleep 0.05
  done
  API_PORT="$(head -1 "$out" | sed 's/.*://')"
}

# Signs one player up through the endpoints; sets PLAYER_ID and TOKEN.
sign_up() {
  local base="http://127.0.0.1:$API_PORT/api/mobile" mobile=9876500001
  curl -s -d mobilenumber=$mobile -d mode=2 "$base/checkuser" >/dev/null
  local code
  code="$(tail -1 "$WORK/api-$1/sms.log" | awk '{print $NF}')"
  local reg
  reg="$(curl -s -d mobilenumber=$mobile -d otp="$code" -d device_token=bench "$base/verifyotp" | json "['token']")"
  local created
  created="$(curl -s -H "Authorization: Bearer $reg" -d device_token=bench -d email=bench@example.test \
    -d mobilenumber=$mobile -d playername=Bench -d refer_code= -d adult=1 "$base/registration")"
  PLAYER_ID="$(echo "$created" | json "['playerid']")"
  TOKEN="$(echo "$created" | json "['token']")"
}

# wrk against URL with the details form; prints "rate p99".
run_wrk() {
  cat >"$WORK/post.lua" <<LUA
wrk.method = "POST"
wrk.body = "playerid=$PLAYER_ID"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Authorization"] = "Bearer $TOKEN"
LUA
  local out
  out="$(taskset -c "$CLIENT_CORES" wrk -t4 -c64 -d"${SECONDS_EACH}s" --latency -s "$WORK/post.lua" "$1")"
  local rate p99
  rate="$(echo "$out" | awk '/Requests\/sec/ {print $2}')"
  p99="$(echo "$out" | awk '$1 == "99%" {print $2}')"
  local non2xx
  non2xx="$(echo "$out" | awk '/Non-2xx/ {print $NF}')"
  [ -n "$non2xx" ] && echo "api_bench: $non2xx answers were not 2xx for $1" >&2
  echo "$rate $p99"
}

# --- details on SQLite, and the body nginx must match in size ------------------------------
start_api sqlite
sign_up sqlite
BODY="$(curl -s -H "Authorization: Bearer $TOKEN" -d playerid="$PLAYER_ID" "http://127.0.0.1:$API_PORT/api/player/details")"
read -r API_SQLITE_RATE API_SQLITE_P99 <<<"$(run_wrk "http://127.0.0.1:$API_PORT/api/player/details")"
kill "$API_PID"; wait "$API_PID" 2>/dev/null || true

# --- nginx, one worker, a fixed JSON text of the same size ---------------------------------
NGINX_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
mkdir -p "$WORK/nginx/logs"
printf '%s' "$BODY" >"$WORK/nginx/body.json"
ESCAPED="$(printf '%s' "$BODY" | sed "s/'/\\\\'/g")"
cat >"$WORK/nginx/nginx.conf" <<CONF
daemon off;
master_process off;
worker_processes 1;
error_log $WORK/nginx/logs/error.log warn;
pid $WORK/nginx/nginx.pid;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_requests 1000000;
  server {
    listen 127.0.0.1:$NGINX_PORT;
    location / { default_type application/json; return 200 '$ESCAPED'; }
  }
}
CONF
taskset -c "$CORE" nginx -p "$WORK/nginx" -c "$WORK/nginx/nginx.conf" &
NGINX_PID=$!
PIDS+=("$NGINX_PID")
for _ in $(seq 100); do curl -s "http://127.0.0.1:$NGINX_PORT/" >/dev/null && break; sleep 0.05; done
NGINX_BYTES="$(curl -s -d playerid=1 "http://127.0.0.1:$NGINX_PORT/api/player/details" | wc -c)"
read -r NGINX_RATE NGINX_P99 <<<"$(run_wrk "http://127.0.0.1:$NGINX_PORT/api/player/details")"
kill "$NGINX_PID"; wait "$NGINX_PID" 2>/dev/null || true

# --- sign-up grant on SQLite ----------------------------------------------------------------
ledger_rate() {  # prints the items/s of one benchmark, pinned to CLIENT_CORES
  taskset -c "$1" "$LEDGER" --benchmark_filter="$2" --benchmark_format=json 2>/dev/null |
    python3 -c "import json,sys; print(int(json.load(sys.stdin)['benchmarks'][0]['items_per_second']))"
}
GRANT_SQLITE="$(TMPDIR="$WORK" ledger_rate "$CORE" 'BM_SignUpGrant/min_time:3.000/real_time/threads:8')"
MOVE_SQLITE="$(TMPDIR="$WORK" ledger_rate "$CORE" 'BM_CreditMovement/min_time:3.000/real_time/threads:8')"
# The same with "sqlite_sync": "normal" (survives a process crash, not a power cut).
GRANT_SQLITE_NORMAL="$(LB_BENCH_SQLITE_SYNC=normal TMPDIR="$WORK" ledger_rate "$CORE" 'BM_SignUpGrant/min_time:3.000/real_time/threads:8')"
MOVE_SQLITE_NORMAL="$(LB_BENCH_SQLITE_SYNC=normal TMPDIR="$WORK" ledger_rate "$CORE" 'BM_CreditMovement/min_time:3.000/real_time/threads:8')"

# Transactions per commit of SQLite's writer in the last movement run.
PER_COMMIT="$(TMPDIR="$WORK" taskset -c "$CORE" "$LEDGER" --benchmark_filter='BM_CreditMovement/min_time:3.000/real_time/threads:8' \
  --benchmark_format=json 2>/dev/null | python3 -c "import json,sys; print(round(json.load(sys.stdin)['benchmarks'][0].get('per_commit',0),1))")"

# --- settled sessions on SQLite, and the disk's fsync rate ----------------------------------
SESSION_OUT="$(TMPDIR="$WORK" taskset -c "$CORE" "$SESSIONS" --benchmark_format=json 2>/dev/null)"
SESSION_RATE="$(echo "$SESSION_OUT" | python3 -c "import json,sys; t=sys.stdin.read(); print(int(json.loads(t[:t.rindex('}')+1])['benchmarks'][0]['items_per_second']))")"
SESSION_P99="$(echo "$SESSION_OUT" | sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p')"
FSYNC_RATE="$(python3 - "$WORK" <<'PY'
import os, sys, time
fd = os.open(os.path.join(sys.argv[1], "fsync.probe"), os.O_WRONLY | os.O_CREAT, 0o600)
n, end = 0, time.time() + 2
while time.time() < end:
    os.pwrite(fd, b"x" * 4096, 0)
    os.fdatasync(fd)
    n += 1
print(n // 2)
PY
)"

# --- PostgreSQL: pgbench -N, the grant path, details ----------------------------------------
PG_LINE="PostgreSQL 15 not installed: skipped"
if [ -x "$PGBIN/initdb" ]; then
  mkdir -p "$WORK/pg"
  AS=()
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$WORK/pg"; AS=(runuser -u postgres --); fi
  "${AS[@]}" "$PGBIN/initdb" -D "$WORK/pg/data" -A trust -U postgres >/dev/null
  PG_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
  taskset -c "$DB_CORE" "${AS[@]}" "$PGBIN/postgres" -D "$WORK/pg/data" -k "$WORK/pg" -p "$PG_PORT" \
    -c listen_addresses= -c max_connections=100 >"$WORK/pg/log" 2>&1 &
  for _ in $(seq 200); do "$PGBIN/pg_isready" -q -h "$WORK/pg" -p "$PG_PORT" && break; sleep 0.05; done
  PGARGS=(-h "$WORK/pg" -p "$PG_PORT" -U postgres)
  "$PGBIN/createdb" "${PGARGS[@]}" pgb
  "$PGBIN/createdb" "${PGARGS[@]}" ledger
  "$PGBIN/createdb" "${PGARGS[@]}" api
  "$PGBIN/pgbench" "${PGARGS[@]}" -i -s 10 -q pgb >/dev/null 2>&1
  PGBENCH_TPS="$(taskset -c "$CLIENT_CORES" "$PGBIN/pgbench" "${PGARGS[@]}" -N -c 8 -j 4 -T "$SECONDS_EACH" pgb 2>/dev/null |
    awk '/^tps/ {print int($3)}')"
  URL="postgresql:///ledger?host=$WORK/pg&port=$PG_PORT&user=postgres"
  GRANT_PG="$(LB_BENCH_DATABASE="$URL" ledger_rate "$CLIENT_CORES" 'BM_SignUpGrant/min_time:3.000/real_time/threads:8')"
  MOVE_PG="$(LB_BENCH_DATABASE="$URL" ledger_rate "$CLIENT_CORES" 'BM_CreditMovement/min_time:3.000/real_time/threads:8')"

  API_THREADS="$PG_THREADS"
  start_api pg --database "postgresql:///api?host=$WORK/pg&port=$PG_PORT&user=postgres"
  sign_up pg
  read -r API_PG_RATE API_PG_P99 <<<"$(run_wrk "http://127.0.0.1:$API_PORT/api/player/details")"
  kill "$API_PID"; wait "$API_PID" 2>/dev/null || true
  PG_LINE="$(printf 'pgbench -N            %8s tx/s\nsign-up grant (PG)    %8s tx/s   %s%% of pgbench -N   (goal 80%%)\none movement (PG)     %8s tx/s   %s%% of pgbench -N   (goal 100%%)\ndetails, PostgreSQL   %8s /s     p99 %-8s %s%% of nginx   (goal 20%%, p99 < 5ms)' \
    "$PGBENCH_TPS" "$GRANT_PG" "$((100 * GRANT_PG / PGBENCH_TPS))" "$MOVE_PG" "$((100 * MOVE_PG / PGBENCH_TPS))" "$API_PG_RATE" "$API_PG_P99" \
    "$(python3 -c "print(round(100*$API_PG_RATE/$NGINX_RATE))")")"
fi

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "server core $CORE (1 request thread on SQLite, $PG_THREADS on PostgreSQL), PostgreSQL core $DB_CORE, load on $CLIENT_CORES, ${SECONDS_EACH}s per wrk/pgbench run, 64 connections"
printf 'nginx fixed JSON      %8s /s     p99 %-8s (%s bytes, details answer %s bytes)\n' \
  "$NGINX_RATE" "$NGINX_P99" "$NGINX_BYTES" "${#BODY}"
printf 'details, SQLite       %8s /s     p99 %-8s %s%% of nginx   (goal 25%%, p99 < 5ms)\n' \
  "$API_SQLITE_RATE" "$API_SQLITE_P99" "$(python3 -c "print(round(100*$API_SQLITE_RATE/$NGINX_RATE))")"
printf 'disk fdatasync        %8s /s\n' "$FSYNC_RATE"
printf 'sign-up grant (SQLite)%8s tx/s   (goal over 5000; %s with sqlite_sync normal)\n' "$GRANT_SQLITE" "$GRANT_SQLITE_NORMAL"
printf 'one movement (SQLite) %8s tx/s   (goal over 10000; %s with sqlite_sync normal; %s per commit)\n' \
  "$MOVE_SQLITE" "$MOVE_SQLITE_NORMAL" "$PER_COMMIT"
printf 'settled sessions      %8s /s     record-to-commit p99 %s ms   (goal over 2000, p99 < 20ms)\n' \
  "$SESSION_RATE" "$SESSION_P99"
echo "$PG_LINE"
