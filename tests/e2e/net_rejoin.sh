#!/usr/bin/env bash
# ludo-sim processes, one device each, play one game in a room of the real room service;
# device K kills itself with SIGKILL after N turns and is started again with the same
# identity, takes its seat back with the game so far and plays on. Every device, the
# restarted one included, must end with the same game log.
# usage: net_rejoin.sh ROOMS_PROGRAM LUDO_SIM LOG_DIR SEATS HUMANS SEED K:N [FEE]
set -euo pipefail
rooms="$1"
sim="$2"
logs="$3"
seats="$4"
humans="$5"
seed="$6"
killed="${7%%:*}"
turns="${7##*:}"
fee="${8:-0}"
coproc ROOMS { exec "$rooms" --listen 127.0.0.1:0 2>/dev/null; }
pids=("$ROOMS_PID")
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
line=""
read -r -t 10 line <&"${ROOMS[0]}" || true
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' <<<"$line")"
[ -n "$port" ] || { echo "the room service did not say where it listens: $line" >&2; exit 1; }
rm -rf "$logs"
play() {
  timeout 300 "$sim" --kind net --rooms-url "ws://127.0.0.1:$port/" --seats "$seats" \
    --humans "$humans" --seed "$seed" --fee "$fee" --device "$1" --room "table-$seed" \
    --speed 50 --log-dir "$logs" "${@:2}" &
}
devices=()
for ((k = 0; k < humans; k++)); do
  extra=()
  # The room keeps an away member long enough for its process to start again.
  [ "$k" -eq 0 ] && extra+=(--member-ttl 60000)
  [ "$k" -eq "$killed" ] && extra+=(--kill-at "$turns")
  play "$k" "${extra[@]}"
  devices+=("$!")
  pids+=("$!")
done
status=0
wait "${devices[$killed]}" || status=$?
[ "$status" -eq 137 ] || { echo "device $killed ended with $status, not killed" >&2; exit 1; }
play "$killed" --resume
devices[$killed]="$!"
pids+=("$!")
for ((k = 0; k < humans; k++)); do
  status=0
  wait "${devices[$k]}" || status=$?
  [ "$status" -eq 0 ] || { echo "device $k ended with $status" >&2; exit 1; }
done
for ((k = 1; k < humans; k++)); do
  cmp "$logs/device0.jsonl" "$logs/device$k.jsonl"
done
grep -q '"e":"end"' "$logs/device0.jsonl"
