#!/usr/bin/env bash
# Several ludo-sim processes, one device each, meet in a room of the real room
# service and play one game to its result; every device must write the same log.
# With VANISH = K:N, device K stops dead after N turns (as a killed process) and the
# others must still finish alike; device 0 is the room's master.
# usage: net_devices.sh ROOMS_PROGRAM LUDO_SIM LOG_DIR SEATS HUMANS SEED [VANISH]
set -euo pipefail
rooms="$1"
sim="$2"
logs="$3"
seats="$4"
humans="$5"
seed="$6"
vanish="${7:-}"
gone=-1
turns=0
if [ -n "$vanish" ]; then
  gone="${vanish%%:*}"
  turns="${vanish##*:}"
fi
coproc ROOMS { exec "$rooms" --listen 127.0.0.1:0 2>/dev/null; }
pids=("$ROOMS_PID")
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done' EXIT
# The first line names the port; wait for it at most 10 s.
line=""
read -r -t 10 line <&"${ROOMS[0]}" || true
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' <<<"$line")"
[ -n "$port" ] || { echo "the room service did not say where it listens: $line" >&2; exit 1; }
rm -rf "$logs"
devices=()
for ((k = 0; k < humans; k++)); do
  extra=()
  [ "$k" -eq 0 ] && extra+=(--member-ttl 1000)
  [ "$k" -eq "$gone" ] && extra+=(--vanish-at "$turns")
  timeout 300 "$sim" --kind net --rooms-url "ws://127.0.0.1:$port/" --seats "$seats" \
    --humans "$humans" --seed "$seed" --device "$k" --room "table-$seed" --speed 50 \
    --log-dir "$logs" "${extra[@]}" &
  devices+=("$!")
  pids+=("$!")
done
for ((k = 0; k < humans; k++)); do
  status=0
  wait "${devices[$k]}" || status=$?
  expected=0
  [ "$k" -eq "$gone" ] && expected=3
  [ "$status" -eq "$expected" ] || { echo "device $k ended with $status" >&2; exit 1; }
done
first=-1
for ((k = 0; k < humans; k++)); do
  [ "$k" -eq "$gone" ] && continue
  if [ "$first" -lt 0 ]; then first=$k; continue; fi
  cmp "$logs/device$first.jsonl" "$logs/device$k.jsonl"
done
grep -q '"e":"end"' "$logs/device$first.jsonl"
