#!/usr/bin/env bash
# What the app costs while it sits still in a real window: frames shown over
# 10 s and CPU over 20 s, the app pinned to one core under a virtual X display
# with SDL's software renderer (as on a machine without a GPU).
#
#   bench/idle_window_bench.sh APP [--warmup S] [--core N] -- APP-OPTIONS...
#
# Prints one line: frames shown and loop frames (wake-ups) in 10 s (when the app
# writes LB_PRESENT_LOG), CPU % of one core over 20 s, and the resident size at
# the end. Nothing is asserted.
set -euo pipefail
app="$1"
shift
warmup=8
core=$(($(nproc) - 1))
while [ $# -gt 0 ]; do
  case "$1" in
    --warmup) warmup="$2"; shift 2 ;;
    --core) core="$2"; shift 2 ;;
    --) shift; break ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
work="$(mktemp -d "${TMPDIR:-/tmp}/lb-idle.XXXXXX")"
trap 'kill "$(cat "$work/pid" 2>/dev/null)" 2>/dev/null || true; sleep 0.5; rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=dummy LB_PRESENT_LOG="$work/presents" HOME="$work"
# A signed-in device brings its own data folder (LB_BENCH_DATA).
export XDG_DATA_HOME="${LB_BENCH_DATA:-$work/data}"
xvfb-run -a -s "-screen 0 1280x1400x24" \
  bash -c 'echo $$ >"$0/pid"; exec taskset -c "$1" "$2" --size 720x1280 "${@:3}"' \
  "$work" "$core" "$app" "$@" >"$work/out" 2>&1 &
sleep "$warmup"
pid="$(cat "$work/pid")"
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
presents() { tail -n 1 "$work/presents" 2>/dev/null | awk '{print $2}' || true; }
wakes() { tail -n 1 "$work/presents" 2>/dev/null | awk '{print $3}' || true; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
p0=$(presents)
w0=$(wakes)
sleep 10
p1=$(presents)
w1=$(wakes)
sleep 10
t1=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
frames="n/a"
loops="n/a"
if [ -n "$p0" ] && [ -n "$p1" ]; then frames=$((p1 - p0)); fi
if [ -n "$w0" ] && [ -n "$w1" ]; then loops=$((w1 - w0)); fi
cpu=$(awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN {printf "%.1f", (b - a) * 100 / hz / 20}')
echo "frames/10s=$frames loop-frames/10s=$loops cpu%=$cpu rss_mib=$((rss / 1024))"
