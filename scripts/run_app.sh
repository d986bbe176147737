#!/usr/bin/env bash
# Sets up, builds and runs the app with its local services: ludobrisk-api and
# ludobrisk-rooms start on free loopback ports with their data under the user's
# data folder, the app is pointed at them, and they stop when the app ends. The
# sandbox SMS gateway's messages (the sign-in codes) are shown here. With no
# display the app runs inside a virtual X display (xvfb-run); with no sound
# device it runs silent. Options go to the app (`--help` lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
app=build/release/client/app/ludobrisk
api=build/release/services/api/ludobrisk-api
rooms=build/release/services/rooms/ludobrisk-rooms

data="${XDG_DATA_HOME:-$HOME/.local/share}/ludobrisk"
run="$(mktemp -d "${TMPDIR:-/tmp}/ludobrisk-run.XXXXXX")"
mkdir -p "$data/api"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Starts a service whose first output line is "listening on ADDR:PORT"; sets $port.
port=""
start_service() {
  local name="$1" out="$run/$1.out"
  shift
  "$@" >"$out" 2>"$run/$name.err" &
  pids+=($!)
  local pid=$! i
  for i in $(seq 1 200); do
    if head -n 1 "$out" 2>/dev/null | grep -q '^listening on '; then
      port="$(head -n 1 "$out" | sed 's/.*:\([0-9]*\)$/\1/')"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.05
  done
  echo "run: $name did not start:" >&2
  cat "$run/$name.err" >&2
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
LUDOBRISK_SERVICE_KEY="$service_key" start_service api "$api" --listen 127.0.0.1:0 --data "$data/api"
api_port="$port"
for i in $(seq 1 100); do healthy "$api_port" && break; sleep 0.05; done
healthy "$api_port" || { echo "run: ludobrisk-api does not answer its health path" >&2; exit 1; }
LUDOBRISK_SERVICE_KEY="$service_key" start_service rooms "$rooms" --listen 127.0.0.1:0 --api "http://127.0.0.1:$api_port/"
rooms_port="$port"
echo "run: backend on 127.0.0.1:$api_port, rooms on 127.0.0.1:$rooms_port (data in $data)"
# The sign-in codes of the sandbox SMS gateway, as they are sent.
tail -n +2 -f "$run/api.out" &
pids+=($!)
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
    xvfb-run -a -s "-screen 0 720x1280x24" "$app" "$@" || status=$?
  else
    echo "run: no display, running headless"
    "$app" --headless "$@" || status=$?
  fi
else
  "$app" "$@" || status=$?
fi
exit "$status"
