#!/usr/bin/env bash
# ludo-sim over the real room service: two games at a four-seat table with two
# people's devices and two computer seats; every device must write the same log.
# usage: ludo_sim_net.sh ROOMS_PROGRAM LUDO_SIM LOG_DIR
set -euo pipefail
rooms="$1"
sim="$2"
logs="$3"
coproc ROOMS { exec "$rooms" --listen 127.0.0.1:0 2>/dev/null; }
pid=$ROOMS_PID
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT
# The first line names the port; wait for it at most 10 s.
line=""
read -r -t 10 line <&"${ROOMS[0]}" || true
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' <<<"$line")"
[ -n "$port" ] || { echo "the room service did not say where it listens: $line" >&2; exit 1; }
rm -rf "$logs"
"$sim" --kind net --rooms-url "ws://127.0.0.1:$port/" --seats 4 --humans 2 --games 2 --mode quick --seed 21 \
  --log-dir "$logs"
cmp "$logs/device0.jsonl" "$logs/device1.jsonl"
grep -q '"e":"end"' "$logs/device0.jsonl"
