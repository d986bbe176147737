#!/usr/bin/env bash
# The backend as a cluster: details per second through nginx at 1, 2 and 4 ludobrisk-api
# nodes on one PostgreSQL (scripts/run_cluster.sh --no-app, one room node), measured with
# wrk in one run, one cluster after the other.
# usage: bench/cluster_api_bench.sh [SECONDS]   (build release first)
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-10}"
for tool in wrk curl python3; do
  command -v "$tool" >/dev/null || { echo "cluster_api_bench: $tool missing" >&2; exit 1; }
done
WORK="$(mktemp -d /tmp/lb-cluster-bench-XXXXXX)"
cluster_pid=""
stop_cluster() {
  if [ -n "$cluster_pid" ]; then
    kill "$cluster_pid" 2>/dev/null || true
    wait "$cluster_pid" 2>/dev/null || true
    cluster_pid=""
  fi
}
trap 'stop_cluster; rm -rf "$WORK"' EXIT
json() { python3 -c "import json,sys; print(json.load(sys.stdin)$1)"; }

echo "nodes  details/s  p99  (wrk -t4 -c64 ${SECONDS_EACH}s through nginx; load $(cut -d' ' -f1-3 /proc/loadavg))"
for nodes in 1 2 4; do
  rm -f "$WORK/ready"
  LB_RUN_BUILD=0 LB_CLUSTER_READY="$WORK/ready" bash scripts/run_cluster.sh --no-app \
    --api-nodes "$nodes" --room-nodes 1 >"$WORK/cluster-$nodes.log" 2>&1 &
  cluster_pid=$!
  for _ in $(seq 600); do [ -f "$WORK/ready" ] && break; sleep 0.1; done
  [ -f "$WORK/ready" ] || { echo "the cluster did not come up:" >&2; cat "$WORK/cluster-$nodes.log" >&2; exit 1; }
  base="$(sed -n 's/^BASE=//p' "$WORK/ready")"
  work="$(sed -n 's/^WORK=//p' "$WORK/ready")"
  mobile=9876500001
  curl -s -d mobilenumber=$mobile -d mode=2 "${base}api/mobile/checkuser" >/dev/null
  code="$(cat "$work"/api*/sms.log 2>/dev/null | tail -1 | awk '{print $NF}')"
  reg="$(curl -s -d mobilenumber=$mobile -d otp="$code" -d device_token=bench "${base}api/mobile/verifyotp" | json "['token']")"
  created="$(curl -s -H "Authorization: Bearer $reg" -d device_token=bench -d email=bench@example.test \
    -d mobilenumber=$mobile -d playername=Bench -d refer_code= -d adult=1 "${base}api/mobile/registration")"
  player="$(echo "$created" | json "['playerid']")"
  token="$(echo "$created" | json "['token']")"
  cat >"$WORK/post.lua" <<LUA
wrk.method = "POST"
wrk.body = "playerid=$player"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.headers["Authorization"] = "Bearer $token"
LUA
  out="$(wrk -t4 -c64 -d"${SECONDS_EACH}s" --latency -s "$WORK/post.lua" "${base}api/player/details")"
  rate="$(echo "$out" | awk '/Requests\/sec/ {print $2}')"
  p99="$(echo "$out" | awk '$1 == "99%" {print $2}')"
  non2xx="$(echo "$out" | awk '/Non-2xx/ {print $NF}')"
  printf '%5s  %9s  %s%s\n' "$nodes" "$rate" "$p99" "${non2xx:+  ($non2xx not 2xx)}"
  stop_cluster
done
