#!/usr/bin/env bash
# Signed payment notices credited per second at 64 connections (api_notice_bench: the service
# in-process on loopback, one request thread, SQLite), beside api_ledger_bench's single
# movement with 8 callers in the same run. LB_BENCH_CORE pins both to one core (the notice
# bench's 64 client threads then share it with the service); unset, nothing is pinned.
# With PostgreSQL 15 installed both run again on a throwaway cluster in the work folder
# (LB_BENCH_PG_THREADS request threads, default 4). Nothing is asserted.
#
# usage: bench/wallet_bench.sh [BUILD_DIR]   (default build/release; builds nothing)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build/release}"
PIN=()
[ -n "${LB_BENCH_CORE:-}" ] && PIN=(taskset -c "$LB_BENCH_CORE")
NOTICE="$BUILD/bench/api_notice_bench"
LEDGER="$BUILD/bench/api_ledger_bench"
[ -x "$NOTICE" ] && [ -x "$LEDGER" ] || { echo "wallet_bench: build $BUILD first" >&2; exit 1; }
WORK="$(mktemp -d /tmp/lbwallet-XXXXXX)"
PGBIN=/usr/lib/postgresql/15/bin
finish() {
  if [ -f "$WORK/pg/data/postmaster.pid" ]; then
    kill -QUIT "$(head -1 "$WORK/pg/data/postmaster.pid")" 2>/dev/null || true
    for _ in $(seq 100); do [ -f "$WORK/pg/data/postmaster.pid" ] || break; sleep 0.05; done
  fi
  rm -rf "$WORK"
}
trap finish EXIT

rate() { python3 -c "import json,sys; t=sys.stdin.read(); print(int(json.loads(t[:t.rindex('}')+1])['benchmarks'][0]['items_per_second']))"; }
NOTICE_OUT="$(TMPDIR="$WORK" "${PIN[@]}" "$NOTICE" --benchmark_format=json 2>/dev/null)"
NOTICE_RATE="$(echo "$NOTICE_OUT" | rate)"
NOTICE_P99="$(echo "$NOTICE_OUT" | sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p')"
MOVE_RATE="$(TMPDIR="$WORK" "${PIN[@]}" "$LEDGER" \
  --benchmark_filter='BM_CreditMovement/min_time:3.000/real_time/threads:8' --benchmark_format=json \
  2>/dev/null | rate)"
echo "signed notices credited, 64 connections: $NOTICE_RATE/s (p99 $NOTICE_P99 ms)"
echo "one movement, 8 callers (api_ledger_bench): $MOVE_RATE/s"
python3 -c "print('notices / movements: %.2f' % ($NOTICE_RATE / $MOVE_RATE))"

# --- the same on PostgreSQL ---------------------------------------------------------------
if [ ! -x "$PGBIN/initdb" ]; then
  echo "PostgreSQL 15 not installed: skipped"
  exit 0
fi
chmod 755 "$WORK"  # the postgres user reaches its folder inside
mkdir -p "$WORK/pg"
AS=()
# initdb and postgres refuse to run as root: then they run as the package's postgres user.
if [ "$(id -u)" -eq 0 ]; then chown postgres "$WORK/pg"; AS=(runuser -u postgres --); fi
"${AS[@]}" "$PGBIN/initdb" -D "$WORK/pg/data" -A trust -U postgres >/dev/null
PG_PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
"${AS[@]}" "$PGBIN/postgres" -D "$WORK/pg/data" -k "$WORK/pg" -p "$PG_PORT" \
  -c listen_addresses= -c max_connections=100 >"$WORK/pg/log" 2>&1 &
for _ in $(seq 200); do "$PGBIN/pg_isready" -q -h "$WORK/pg" -p "$PG_PORT" && break; sleep 0.05; done
PGARGS=(-h "$WORK/pg" -p "$PG_PORT" -U postgres)
"$PGBIN/createdb" "${PGARGS[@]}" notices
"$PGBIN/createdb" "${PGARGS[@]}" ledger
url() { echo "postgresql:///$1?host=$WORK/pg&port=$PG_PORT&user=postgres"; }
NOTICE_OUT="$(LB_BENCH_DATABASE="$(url notices)" LB_BENCH_THREADS="${LB_BENCH_PG_THREADS:-4}" \
  "${PIN[@]}" "$NOTICE" --benchmark_format=json 2>/dev/null)"
PG_NOTICE_RATE="$(echo "$NOTICE_OUT" | rate)"
PG_NOTICE_P99="$(echo "$NOTICE_OUT" | sed -n 's/.*p99 \([0-9.]*\) ms.*/\1/p')"
PG_MOVE_RATE="$(LB_BENCH_DATABASE="$(url ledger)" "${PIN[@]}" "$LEDGER" \
  --benchmark_filter='BM_CreditMovement/min_time:3.000/real_time/threads:8' --benchmark_format=json \
  2>/dev/null | rate)"
echo "PostgreSQL: signed notices credited, 64 connections: $PG_NOTICE_RATE/s (p99 $PG_NOTICE_P99 ms)"
echo "PostgreSQL: one movement, 8 callers (api_ledger_bench): $PG_MOVE_RATE/s"
python3 -c "print('PostgreSQL: notices / movements: %.2f' % ($PG_NOTICE_RATE / $PG_MOVE_RATE))"
