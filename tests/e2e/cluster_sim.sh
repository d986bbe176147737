#!/usr/bin/env bash
# ludo-sim devices through a cluster of real processes (scripts/run_cluster.sh --no-api:
# Redis, two room nodes, nginx as the one address): the devices, each starting on a node
# of its own, meet (one redirected to the other's node) and write the logs a lone node gives
# them, byte for byte; Redis killed and started again mid-game cuts no game, and both
# nodes are registered again within the time-to-live.
# Needs four cores (the nodes, nginx, Redis and the devices at once): exits 77 (skipped)
# on fewer.
# usage: cluster_sim.sh ROOMS_PROGRAM LUDO_SIM WORK_DIR
set -euo pipefail
rooms="$1"
sim="$2"
work="$3"
if [ "$(nproc)" -lt 4 ]; then
  echo "cluster_sim: $(nproc) cores, the cluster cases need 4: skipped"
  exit 77
fi
for tool in redis-server redis-cli nginx; do
  command -v "$tool" >/dev/null || { echo "cluster_sim: $tool missing: skipped"; exit 77; }
done
root="$(cd "$(dirname "$0")/../.." && pwd)"
rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# The same two-device game on a lone node first: the logs the cluster must give.
coproc LONE { exec "$rooms" --listen 127.0.0.1:0 2>/dev/null; }
pids+=("$LONE_PID")
line=""
read -r -t 10 line <&"${LONE[0]}" || true
port="$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' <<<"$line")"
[ -n "$port" ] || { echo "the lone node did not say where it listens: $line" >&2; exit 1; }
play() {  # URL SEED LOGS [SPEED]: two devices, one game, both must end
  local url="$1" seed="$2" logs="$3" speed="${4:-50}" k devices=() at
  for k in 0 1; do
    # Through the cluster each device starts on a node of its own (nginx's path per node).
    at="$url"
    [ "${split:-0}" = 1 ] && at="$url/r$((k + 1))"
    timeout 300 "$sim" --kind net --rooms-url "$at" --seats 2 --humans 2 --seed "$seed" \
      --device "$k" --room "table-$seed" --speed "$speed" --log-dir "$logs" \
      >"$logs.device$k.out" 2>&1 &
    devices+=("$!")
  done
  for k in 0 1; do wait "${devices[k]}" || { echo "device $k of seed $seed failed:" >&2; cat "$logs.device$k.out" >&2; return 1; }; done
  cmp "$logs/device0.jsonl" "$logs/device1.jsonl"
  grep -q '"e":"end"' "$logs/device0.jsonl"
}
play "ws://127.0.0.1:$port/" 31 "$work/lone"
kill "$LONE_PID"

LB_RUN_BUILD=0 LB_RUN_ROOMS="$rooms" LB_CLUSTER_READY="$work/ready" \
  bash "$root/scripts/run_cluster.sh" --no-api --room-nodes 2 >"$work/cluster.out" 2>&1 &
pids+=("$!")
for _ in $(seq 300); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "the cluster did not come up:" >&2; cat "$work/cluster.out" >&2; exit 1; }
value() { sed -n "s/^$1=//p" "$work/ready"; }
url="$(value ROOMS)"
split=1
logs_dir="$(value WORK)"
redis_socket="$(value REDIS)"

# Through the cluster: the lone node's logs, and one device was sent to the other node.
play "$url" 31 "$work/cluster"
cmp "$work/lone/device0.jsonl" "$work/cluster/device0.jsonl"
grep -q "sent to node" "$logs_dir"/rooms*.log || { echo "no device crossed to another node" >&2; exit 1; }

# Redis killed mid-game and started again on its socket: the game plays on to its end.
play "$url" 32 "$work/redis-restart" 20 &
game=$!
sleep 1.5
kill -9 "$(value REDIS_PID)"
rm -f "$redis_socket"
redis-server --port 0 --unixsocket "$redis_socket" --unixsocketperm 700 --save '' \
  --appendonly no --dir "$work" >"$work/redis-again.log" 2>&1 &
pids+=("$!")
wait "$game"
# Both nodes registered again within the time-to-live (5 s) and a heartbeat.
for _ in $(seq 100); do
  [ "$(redis-cli -s "$redis_socket" exists lb:node:r1 lb:node:r2)" = 2 ] && break
  sleep 0.1
done
[ "$(redis-cli -s "$redis_socket" exists lb:node:r1 lb:node:r2)" = 2 ] ||
  { echo "the nodes did not register again" >&2; exit 1; }
echo "cluster_sim: the cluster's logs are the lone node's; a Redis restart cut no game"
