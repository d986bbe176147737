#!/usr/bin/env bash
# Runs the services as a cluster on this machine, behind one address: a throwaway
# PostgreSQL, Redis on a Unix socket (saving nothing), M ludobrisk-api nodes on that
# database, N ludobrisk-rooms nodes that meet through Redis, and nginx in front
# ("api/..." and "svc/..." to the API nodes, "/rooms" to any room node, "/rooms/NAME" to
# that node). Every port is a free loopback one; the data lives under
# DATA/cluster/run-* (DATA is the XDG data folder) and goes when the script ends.
# It prints the one address, then runs the app against it (or, with --no-app, keeps the
# cluster up until Ctrl-C, for load tests), and stops everything it started on exit.
#   run_cluster.sh [--api-nodes M] [--room-nodes N] [--no-app] [--no-api] [APP OPTIONS]
# Defaults M = 2, N = 2. --no-api (with --no-app; for load tests and the room tests): no
# PostgreSQL and no API nodes, and the room nodes accept any token (development only).
# Each node is pinned to a core of its own when the machine has enough. For tests: LB_RUN_BUILD=0 skips the setup and the build; LB_CLUSTER_READY=FILE
# writes the addresses, pids and paths there (one NAME=VALUE a line) once all is up;
# LB_CLUSTER_ROOMS_ARGS adds options to every room node (load tests from one address
# raise --connections-per-address and --rooms-per-address), LB_CLUSTER_API_SETTINGS (a
# JSON object) settings to every API node.
set -euo pipefail
cd "$(dirname "$0")/.."

api_nodes=2
room_nodes=2
app_mode=1
while [ $# -gt 0 ]; do
  case "$1" in
    --api-nodes) api_nodes="$2"; shift 2 ;;
    --room-nodes) room_nodes="$2"; shift 2 ;;
    --no-app) app_mode=0; shift ;;
    --no-api) api_nodes=0; app_mode=0; shift ;;
    --help | -h)
      sed -n '2,/^set -euo/{/^#/p}' "$0" | sed 's/^# \{0,1\}//'
      exit 0 ;;
    *) break ;;
  esac
done
[[ "$api_nodes" =~ ^[0-9][0-9]?$ ]] || { echo "run_cluster: --api-nodes wants 1 to 99" >&2; exit 2; }
[[ "$room_nodes" =~ ^[1-9][0-9]?$ ]] || { echo "run_cluster: --room-nodes wants 1 to 99" >&2; exit 2; }

if [ "${LB_RUN_BUILD:-1}" != 0 ]; then
  bash scripts/setup.sh
  if [ "$app_mode" = 1 ]; then
    bash scripts/build.sh release ludobrisk ludobrisk-api ludobrisk-rooms
  else
    bash scripts/build.sh release ludobrisk-api ludobrisk-rooms
  fi
fi
app="${LB_RUN_APP:-build/release/client/app/ludobrisk}"
api="$(realpath -m "${LB_RUN_API:-build/release/services/api/ludobrisk-api}")"
rooms="$(realpath -m "${LB_RUN_ROOMS:-build/release/services/rooms/ludobrisk-rooms}")"
PGBIN=/usr/lib/postgresql/15/bin
for tool in redis-server nginx python3 "$PGBIN/initdb" "$PGBIN/postgres" "$api" "$rooms"; do
  command -v "$tool" >/dev/null || { echo "run_cluster: $tool missing (bash scripts/setup.sh)" >&2; exit 1; }
done

data="${XDG_DATA_HOME:-$HOME/.local/share}/ludobrisk/cluster"
mkdir -p "$data"
work="$(mktemp -d "$data/run-XXXXXX")"
chmod 711 "$work"
# A Unix socket's path has at most 107 bytes: under a deep data folder the sockets go to a
# short folder of their own.
sock="$work"
if [ "${#work}" -gt 80 ]; then sock="$(mktemp -d /tmp/lb-cluster-sock-XXXXXX)"; fi

pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
  if [ -f "$work/nginx.pid" ]; then kill "$(cat "$work/nginx.pid")" 2>/dev/null || true; fi
  rm -rf "$work"
  if [ -n "${pg:-}" ] && [ "$pg" != "$work/pg" ]; then rm -rf "$pg"; fi
  if [ "$sock" != "$work" ]; then rm -rf "$sock"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}
# The port after "listening on 127.0.0.1:" on the first line of FILE, waiting up to 10 s.
listening_port() {
  local file="$1" line
  for _ in $(seq 200); do
    line="$(head -n 1 "$file" 2>/dev/null || true)"
    if [[ "$line" =~ ^listening\ on\ 127\.0\.0\.1:([0-9]+)$ ]]; then
      echo "${BASH_REMATCH[1]}"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# A core of its own for each node when there are enough (nginx, Redis and PostgreSQL
# share what is left).
cores="$(nproc)"
next_core=0
pin=()
pin_next() {
  pin=()
  if [ "$cores" -ge $((api_nodes + room_nodes + 2)) ] && command -v taskset >/dev/null; then
    pin=(taskset -c "$next_core")
    next_core=$((next_core + 1))
  fi
}

# Secrets of this run only, readable by the user alone.
umask 077
service_key="$(python3 -c 'import secrets; print(secrets.token_hex(32))')"
cluster_secret="$(python3 -c 'import secrets; print(secrets.token_hex(32))')"
umask 022

if [ "$api_nodes" -gt 0 ]; then
# --- PostgreSQL ---------------------------------------------------------------------
# PostgreSQL refuses to run as root: then it runs as the postgres user, in a folder of
# that user's under /tmp (root's data folder is closed to it), removed at the end too.
pg="$work/pg"
as_pg=()
if [ "$(id -u)" -eq 0 ]; then
  pg="$(mktemp -d /tmp/lb-cluster-pg-XXXXXX)"
  chown postgres "$pg"
  as_pg=(runuser -u postgres --)
else
  mkdir -p "$pg"
fi
pg_sock="$pg"
[ "$(id -u)" -eq 0 ] || pg_sock="$sock"
"${as_pg[@]}" "$PGBIN/initdb" -D "$pg/data" -A trust -U postgres >"$work/pg.init.log" 2>&1 ||
  { echo "run_cluster: initdb failed:" >&2; cat "$work/pg.init.log" >&2; exit 1; }
pg_port="$(free_port)"
"${as_pg[@]}" "$PGBIN/postgres" -D "$pg/data" -k "$pg_sock" -p "$pg_port" \
  -c listen_addresses= -c max_connections=200 >"$work/pg.log" 2>&1 &
pids+=($!)
for _ in $(seq 200); do "$PGBIN/pg_isready" -q -h "$pg_sock" -p "$pg_port" && break; sleep 0.05; done
"$PGBIN/createdb" -h "$pg_sock" -p "$pg_port" -U postgres api
database="postgresql:///api?host=$pg_sock&port=$pg_port&user=postgres"
fi

# --- Redis --------------------------------------------------------------------------
redis_socket="$sock/redis.sock"
redis-server --port 0 --unixsocket "$redis_socket" --unixsocketperm 700 --save '' \
  --appendonly no --dir "$work" >"$work/redis.log" 2>&1 &
pids+=($!)
redis_pid=$!
for _ in $(seq 200); do [ -S "$redis_socket" ] && break; sleep 0.05; done
[ -S "$redis_socket" ] || { echo "run_cluster: Redis did not start (see $work/redis.log)" >&2; exit 1; }

# --- nginx's port first: the room nodes check tokens through it ---------------------
port="$(free_port)"
base="http://127.0.0.1:$port/"

# --- API nodes ----------------------------------------------------------------------
# nginx is the API nodes' trusted proxy: their per-address limits count the clients it names.
# LB_CLUSTER_API_SETTINGS (a JSON object) adds settings of its own (tests: a short void time).
LB_CLUSTER_API_SETTINGS="${LB_CLUSTER_API_SETTINGS:-}" python3 -c '
import json, os
s = {"trusted_proxies": "127.0.0.1"}
extra = os.environ["LB_CLUSTER_API_SETTINGS"]
if extra:
    s.update(json.loads(extra))
print(json.dumps(s))' >"$work/api.json" ||
  { echo "run_cluster: LB_CLUSTER_API_SETTINGS is not a JSON object" >&2; exit 2; }
# The seed's pictures are on a placeholder host: moved to a closed loopback port, so the
# app shows its stock pictures and looks up no outside name.
sed 's#https://ludobrisk\.example/#http://127.0.0.1:9/#g' services/api/seed.json >"$work/seed.json"
api_ports=()
api_pids=()
for i in $(seq 1 "$api_nodes"); do
  mkdir -p "$work/api$i"
  pin_next
  LUDOBRISK_SERVICE_KEY="$service_key" "${pin[@]}" "$api" --listen 127.0.0.1:0 \
    --data "$work/api$i" --database "$database" --settings "$work/api.json" \
    --seed "$work/seed.json" \
    >"$work/api$i.out" 2>"$work/api$i.log" &
  pids+=($!)
  api_pids+=($!)
  p="$(listening_port "$work/api$i.out")" ||
    { echo "run_cluster: API node $i did not start:" >&2; cat "$work/api$i.log" >&2; exit 1; }
  api_ports+=("$p")
done

# --- room nodes ---------------------------------------------------------------------
checks=(--api "$base")
[ "$api_nodes" -gt 0 ] || checks=()
read -r -a extra_rooms <<<"${LB_CLUSTER_ROOMS_ARGS:-}"
checks+=("${extra_rooms[@]}")
room_ports=()
room_pids=()
for i in $(seq 1 "$room_nodes"); do
  pin_next
  LUDOBRISK_SERVICE_KEY="$service_key" LUDOBRISK_CLUSTER_SECRET="$cluster_secret" "${pin[@]}" \
    "$rooms" --listen 127.0.0.1:0 "${checks[@]}" --redis "unix:$redis_socket" \
    --node "r$i" --public "/rooms/r$i" --trusted-proxy 127.0.0.1 \
    >"$work/rooms$i.out" 2>"$work/rooms$i.log" &
  pids+=($!)
  room_pids+=($!)
  p="$(listening_port "$work/rooms$i.out")" ||
    { echo "run_cluster: room node r$i did not start:" >&2; cat "$work/rooms$i.log" >&2; exit 1; }
  room_ports+=("$p")
done

# --- nginx --------------------------------------------------------------------------
mkdir -p "$work/nginx"
{
  echo "worker_processes 2;"
  echo "pid $work/nginx.pid;"
  echo "error_log $work/nginx/error.log warn;"
  echo "events { worker_connections 16384; }"
  echo "http {"
  echo "  access_log off;"
  echo "  client_body_temp_path $work/nginx/body; proxy_temp_path $work/nginx/proxy;"
  echo "  fastcgi_temp_path $work/nginx/fastcgi; uwsgi_temp_path $work/nginx/uwsgi;"
  echo "  scgi_temp_path $work/nginx/scgi;"
  echo "  map \$http_upgrade \$connection_upgrade { default upgrade; '' close; }"
  echo "  upstream api { keepalive 64;"
  for p in "${api_ports[@]}"; do echo "    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"; done
  # Without API nodes: a closed port, so "api/..." answers 502.
  [ "$api_nodes" -gt 0 ] || echo "    server 127.0.0.1:9 down;"
  echo "  }"
  echo "  upstream rooms {"
  for p in "${room_ports[@]}"; do echo "    server 127.0.0.1:$p max_fails=1 fail_timeout=2s;"; done
  echo "  }"
  for i in $(seq 1 "$room_nodes"); do
    echo "  upstream rooms_r$i { server 127.0.0.1:${room_ports[i - 1]}; }"
  done
  echo "  server {"
  echo "    listen 127.0.0.1:$port;"
  echo "    client_max_body_size 1m;"
  # The client's own address, never one it sent: X-Forwarded-For is set, not appended.
  echo "    proxy_set_header X-Forwarded-For \$remote_addr;"
  echo "    proxy_set_header Host \$host;"
  echo "    location = /rooms { proxy_pass http://rooms;"
  echo "      proxy_http_version 1.1; proxy_set_header Upgrade \$http_upgrade;"
  echo "      proxy_set_header Connection \$connection_upgrade;"
  echo "      proxy_set_header X-Forwarded-For \$remote_addr; proxy_read_timeout 1h; }"
  for i in $(seq 1 "$room_nodes"); do
    echo "    location = /rooms/r$i { proxy_pass http://rooms_r$i;"
    echo "      proxy_http_version 1.1; proxy_set_header Upgrade \$http_upgrade;"
    echo "      proxy_set_header Connection \$connection_upgrade;"
    echo "      proxy_set_header X-Forwarded-For \$remote_addr; proxy_read_timeout 1h; }"
  done
  echo "    location /rooms/ { return 404; }"
  # An API node that fails mid-request: the request goes to the next (the client's
  # idempotency keys make a repeated write harmless).
  echo "    location / { proxy_pass http://api; proxy_http_version 1.1;"
  echo "      proxy_set_header Connection \"\"; proxy_set_header X-Forwarded-For \$remote_addr;"
  echo "      proxy_next_upstream error timeout http_502 non_idempotent; }"
  echo "  }"
  echo "}"
} >"$work/nginx.conf"
nginx -p "$work/nginx" -c "$work/nginx.conf" -g "daemon off;" 2>>"$work/nginx/error.log" &
pids+=($!)
for _ in $(seq 200); do
  { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null && { exec 3<&- 3>&-; break; }
  sleep 0.05
done

echo "cluster: $base (rooms ws://127.0.0.1:$port/rooms): $api_nodes API nodes on PostgreSQL," \
  "$room_nodes room nodes through Redis; logs in $work"
if [ -n "${LB_CLUSTER_READY:-}" ]; then
  {
    echo "BASE=$base"
    echo "ROOMS=ws://127.0.0.1:$port/rooms"
    echo "WORK=$work"
    echo "DATABASE=${database:-}"
    echo "REDIS=$redis_socket"
    echo "REDIS_PID=$redis_pid"
    echo "SERVICE_KEY=$service_key"
    for i in $(seq 1 "$api_nodes"); do echo "API$i=${api_pids[i - 1]} ${api_ports[i - 1]}"; done
    for i in $(seq 1 "$room_nodes"); do echo "ROOMS$i=${room_pids[i - 1]} ${room_ports[i - 1]}"; done
  } >"$LB_CLUSTER_READY.tmp"
  mv "$LB_CLUSTER_READY.tmp" "$LB_CLUSTER_READY"
fi

if [ "$app_mode" = 0 ]; then
  echo "cluster: up until Ctrl-C"
  sleep infinity &
  pids+=($!)
  wait "$!" || true
  exit 0
fi

export LB_BASE_URL="$base"
export LB_ROOMS_URL="ws://127.0.0.1:$port/rooms"
# The sign-in codes of the sandbox SMS gateway, from whichever API node sent them.
for i in $(seq 1 "$api_nodes"); do
  (exec tail -n 0 -F --pid=$$ "$work/api$i.out" "$work/api$i.log" 2>/dev/null | grep --line-buffered "Your OTP for") &
done
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -e /dev/snd ]; then export SDL_AUDIODRIVER=dummy; fi
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    xvfb-run -a -s "-screen 0 720x1280x24" "$app" "$@" || status=$?
  else
    "$app" --headless "$@" || status=$?
  fi
else
  "$app" "$@" || status=$?
fi
exit "$status"
