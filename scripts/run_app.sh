#!/usr/bin/env bash
# Sets up, builds and runs the app with its local services: ludobrisk-api and
# ludobrisk-rooms start on free loopback ports with their data under the user's
# data folder, the app is pointed at them, and they stop when the app ends. Only
# the app and the two services are built (the tests build with run_tests.sh).
# The terminal shows the sandbox SMS gateway's messages (the sign-in codes) and
# errors; every line of the services and the app goes to DATA/run.log (the one
# before to run.log.1). With no display the app runs inside a virtual X display
# (xvfb-run); with no sound device it runs silent. Options go to the app
# (`--help` lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release ludobrisk ludobrisk-api ludobrisk-rooms
app=build/release/client/app/ludobrisk
api=build/release/services/api/ludobrisk-api
rooms=build/release/services/rooms/ludobrisk-rooms

data="${XDG_DATA_HOME:-$HOME/.local/share}/ludobrisk"
run="$(mktemp -d "${TMPDIR:-/tmp}/ludobrisk-run.XXXXXX")"
mkdir -p "$data/api"
log="$data/run.log"
if [ -f "$log" ]; then mv -f "$log" "$log.1"; fi
: >"$log"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Copies the lines of standard input to the log, each after the time and NAME, and
# shows on the terminal the sign-in codes, the lines of level error or critical and
# any line that has no level (a crash, a bad option); the rest stays in the log.
show() {
  local name="$1" line
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%(%F %T)T %s: %s\n' -1 "$name" "$line" >>"$log"
    case "$line" in
      *"Your OTP for "*) printf '%s\n' "$line" ;;
      *"[error]"* | *"[critical]"*) printf '%s: %s\n' "$name" "$line" >&2 ;;
      *"[info]"* | *"[warning]"* | *"[debug]"* | *"[trace]"* | *"[log]"*) ;;
      *) printf '%s: %s\n' "$name" "$line" >&2 ;;
    esac
  done
}

# Starts a service whose first output line is "listening on ADDR:PORT"; sets $port
# and $svc_pid.
port=""
svc_pid=""
start_service() {
  local name="$1" out="$run/$1.out"
  shift
  "$@" >"$out" 2> >(show "$name") &
  pids+=($!)
  local pid=$! i
  svc_pid=$pid
  for i in $(seq 1 200); do
    if head -n 1 "$out" 2>/dev/null | grep -q '^listening on '; then
      port="$(head -n 1 "$out" | sed 's/.*:\([0-9]*\)$/\1/')"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  sleep 0.2  # its last words reach the log and the terminal
  echo "run: $name did not start (its lines are in $log)" >&2
  return 1
}

# A plain HTTP GET of /health over bash's own socket, so no extra tool is needed.
healthy() {
  local reply
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  IFS= read -r -t 2 reply <&3 || true
  exec 3<&- 3>&-
  [[ "$reply" == *" 200 "* ]]
}

# The room service's key for the backend's game sessions: fresh for each run, in the
# environment of the two services only.
service_key="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
# The seed's pictures (computer players, banners) are on the placeholder host, which
# does not exist: they move to a closed loopback port, so the app shows its stock
# pictures at once and looks up no outside name (a seed of the player's own in
# DATA/api/seed.json is used the same way).
seed=services/api/seed.json
if [ -f "$data/api/seed.json" ]; then seed="$data/api/seed.json"; fi
sed 's#https://ludobrisk\.example/#http://127.0.0.1:9/#g' "$seed" >"$run/seed.json"
LUDOBRISK_SERVICE_KEY="$service_key" start_service api "$api" --listen 127.0.0.1:0 --data "$data/api" \
  --seed "$run/seed.json"
api_port="$port"
api_pid="$svc_pid"
for i in $(seq 1 100); do healthy "$api_port" && break; sleep 0.05; done
healthy "$api_port" || { echo "run: ludobrisk-api does not answer its health path" >&2; exit 1; }
LUDOBRISK_SERVICE_KEY="$service_key" start_service rooms "$rooms" --listen 127.0.0.1:0 --api "http://127.0.0.1:$api_port/"
rooms_port="$port"
rooms_pid="$svc_pid"
echo "run: backend on 127.0.0.1:$api_port, rooms on 127.0.0.1:$rooms_port (data in $data, log in $log)"
# The sign-in codes of the sandbox SMS gateway, as they are sent; the rest of the
# services' output to the log.
tail -n +2 -f --pid="$api_pid" "$run/api.out" | show api &
tail -n +2 -f --pid="$rooms_pid" "$run/rooms.out" | show rooms &
export LB_BASE_URL="http://127.0.0.1:$api_port/"
export LB_ROOMS_URL="ws://127.0.0.1:$rooms_port/"

# No sound card and no sound server: say so once instead of the sound library's noise.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -e /dev/snd ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ] && [ -z "${PULSE_SERVER:-}" ]; then
  echo "run: no sound device, running silent"
  export SDL_AUDIODRIVER=dummy
fi
status=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "run: no display, using a virtual one (xvfb-run)"
    xvfb-run -a -s "-screen 0 720x1280x24" "$app" "$@" 2> >(show app) || status=$?
  else
    echo "run: no display, running headless"
    "$app" --headless "$@" 2> >(show app) || status=$?
  fi
else
  "$app" "$@" 2> >(show app) || status=$?
fi
exit "$status"
