#!/usr/bin/env bash
# Signed payment notices credited per second at 64 connections (api_notice_bench: the service
# in-process on loopback, one request thread, SQLite), beside api_ledger_bench's single
# movement with 8 callers in the same run. LB_BENCH_CORE pins both to one core (the notice
# bench's 64 client threads then share it with the service); unset, nothing is pinned.
# Nothing is asserted.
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
trap 'rm -rf "$WORK"' EXIT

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
