#!/usr/bin/env bash
# Home at rest in a real window, signed in against a local backend whose two
# banners' pictures come from a loopback web server, so the banners slide:
# frames and CPU with the first-visit notice open, then closed, through
# idle_window_bench.sh. Run from the tree's root after a release build:
#
#   bench/home_idle_bench.sh [APP]
set -euo pipefail
cd "$(dirname "$0")/.."
app="${1:-build/release/client/app/ludobrisk}"
api=build/release/services/api/ludobrisk-api
work="$(mktemp -d "${TMPDIR:-/tmp}/lb-home.XXXXXX")"
api_pid=""
web_pid=""
trap 'for p in $api_pid $web_pid; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/api" "$work/web/banners"
cp assets/art/coin.png "$work/web/banners/welcome.png"
cp assets/art/star.png "$work/web/banners/refer.png"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/web" >"$work/web.out" 2>&1 &
web_pid=$!
for _ in $(seq 1 100); do
  grep -q 'port [0-9]' "$work/web.out" 2>/dev/null && break
  sleep 0.1
done
web_port="$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/web.out" | head -n 1)"
sed "s|https://ludobrisk.example/|http://127.0.0.1:$web_port/|g" services/api/seed.json \
  >"$work/api/seed.json"
LUDOBRISK_SERVICE_KEY="$(head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n')" \
  "$api" --data "$work/api" --listen 127.0.0.1:0 >"$work/api.out" 2>"$work/api.err" &
api_pid=$!
for _ in $(seq 1 100); do
  grep -q '^listening on ' "$work/api.out" 2>/dev/null && break
  sleep 0.1
done
port="$(head -n 1 "$work/api.out" | sed 's/.*:\([0-9]*\)$/\1/')"
url="http://127.0.0.1:$port/"
python3 tools/sign_in/sign_in.py --api "$url" --sms-log "$work/api/sms.log" \
  --mobile 9876500001 --name Bench --store "$work/dev/ludobrisk/prefs.db" >/dev/null
export LB_BASE_URL="$url" LB_BENCH_DATA="$work/dev"
echo "home, notice open:   $(bench/idle_window_bench.sh "$app" --warmup 10 -- --step-timeout 60 --wait Coins)"
echo "home, notice closed: $(bench/idle_window_bench.sh "$app" --warmup 10 -- --step-timeout 60 --tap NoticeClose --wait Coins)"
