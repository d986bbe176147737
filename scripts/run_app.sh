#!/usr/bin/env bash
# Sets up, builds and runs the app with its local services, ludobrisk-api and
# ludobrisk-rooms, on loopback ports with their data under the user's data folder.
# The services outlive the app: a game left by a quit or a crash is still there when
# the app starts again. Only the app and the two services are built (the tests build
# with run_tests.sh).
#   run_app.sh [APP OPTIONS]    the services (reused, or started) and the app
#   run_app.sh --services-only  the services only: reused or started, then exit
#   run_app.sh --stop           ends the services
# The services' addresses, pids and key are in DATA/services/ (the key readable by the
# user only); a service that does not answer its health check is started again, and
# one whose binary was rebuilt since it started is restarted.
# While the app runs the terminal shows the sandbox SMS gateway's messages (the
# sign-in codes), the sandbox payment page the app opens, and errors; every line of the services and the app goes to
# DATA/run.log (the one before to run.log.1); the services' own output stays in
# DATA/services/*.log. With no display the app runs inside a virtual X display
# (xvfb-run); with no sound device it runs silent. Other options go to the app
# (`--help` lists them).
# For tests: LB_RUN_BUILD=0 skips the setup and the build; LB_RUN_APP, LB_RUN_API and
# LB_RUN_ROOMS name the binaries.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=app
case "${1:-}" in
  --stop) mode=stop; shift ;;
  --services-only | --no-app) mode=services; shift ;;
  --help | -h)
    echo "usage: bash scripts/run_app.sh [--services-only | --stop | APP OPTIONS]"
    echo "  --services-only  start (or find) the local services, without the app"
    echo "  --stop           end the local services (they outlive the app)"
    echo "the app's options follow" ;;
esac

if [ "$mode" != stop ] && [ "${LB_RUN_BUILD:-1}" != 0 ]; then
  bash scripts/setup.sh
  if [ "$mode" = app ]; then
    bash scripts/build.sh release ludobrisk ludobrisk-api ludobrisk-rooms
  else
    bash scripts/build.sh release ludobrisk-api ludobrisk-rooms
  fi
fi
app="${LB_RUN_APP:-build/release/client/app/ludobrisk}"
api="$(realpath -m "${LB_RUN_API:-build/release/services/api/ludobrisk-api}")"
rooms="$(realpath -m "${LB_RUN_ROOMS:-build/release/services/rooms/ludobrisk-rooms}")"

data="${XDG_DATA_HOME:-$HOME/.local/share}/ludobrisk"
svc="$data/services"
mkdir -p "$data/api" "$svc"
chmod 700 "$svc"

# --- the services' state: DATA/services/NAME.pid and NAME.addr -------------------

# The pid in NAME.pid when that process is alive and runs a ludobrisk-NAME binary
# (its path on standard output); fails otherwise.
service_pid() {
  local name="$1" pid exe
  [ -f "$svc/$name.pid" ] || return 1
  pid="$(cat "$svc/$name.pid" 2>/dev/null)" || return 1
  [[ "$pid" =~ ^[1-9][0-9]*$ ]] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  exe="$(tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | head -n 1)" || return 1
  [ "$(basename -- "$exe")" = "ludobrisk-$name" ] || return 1
  printf '%s %s\n' "$pid" "$exe"
}

service_port() {
  local addr
  addr="$(cat "$svc/$1.addr" 2>/dev/null)" || return 1
  [[ "$addr" =~ ^127\.0\.0\.1:([1-9][0-9]*)$ ]] || return 1
  printf '%s\n' "${BASH_REMATCH[1]}"
}

# One HTTP request over bash's own socket (no extra tool); succeeds when the status
# line has CODE.
ask() {
  local port="$1" request="$2" code="$3" reply=""
  { exec 3<>"/dev/tcp/127.0.0.1/$port"; } 2>/dev/null || return 1
  printf '%b' "$request" >&3 2>/dev/null || true
  IFS= read -r -t 2 reply <&3 || true
  exec 3<&- 3>&-
  [[ "$reply" == "HTTP/1."*" $code "* ]]
}

# The backend answers its health path; the room service accepts a WebSocket.
healthy() {
  case "$1" in
    api) ask "$2" 'GET /health HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' 200 ;;
    rooms) ask "$2" 'GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n' 101 ;;
  esac
}

# Ends NAME's process (TERM, then KILL after 10 s) and forgets its state.
stop_service() {
  local name="$1" got pid i
  if got="$(service_pid "$name")"; then
    pid="${got%% *}"
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid" 2>/dev/null || true; fi
    echo "run: stopped ludobrisk-$name (pid $pid)"
  fi
  rm -f "$svc/$name.pid" "$svc/$name.addr" "$svc/$name.api"
}

# Starts NAME detached (its own session: it outlives the app and the terminal) on
# 127.0.0.1:PORT (0: a free one), its first output line being "listening on ADDR:PORT";
# its key comes in the environment only. Sets $port.
port=""
start_service() {
  local name="$1" want="$2" bin="$3" out="$svc/$1.out" err="$svc/$1.log" pid i line=""
  shift 3
  if [ -f "$err" ]; then mv -f "$err" "$err.1"; fi
  : >"$out"
  LUDOBRISK_SERVICE_KEY="$key" setsid "$bin" "$@" --listen "127.0.0.1:$want" \
    </dev/null >"$out" 2>"$err" 9>&- &
  pid=$!
  for i in $(seq 1 200); do
    if [ "$(wc -l <"$out")" -ge 1 ]; then
      line="$(head -n 1 "$out")"
      [[ "$line" == "listening on "*:[0-9]* ]] || line=""
      break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  if [ -z "$line" ]; then
    kill -KILL "$pid" 2>/dev/null || true
    return 1
  fi
  port="${line##*:}"
  for i in $(seq 1 100); do healthy "$name" "$port" && break; sleep 0.05; done
  if ! healthy "$name" "$port"; then
    kill -KILL "$pid" 2>/dev/null || true
    echo "run: ludobrisk-$name does not answer its health check (its lines are in $err)" >&2
    return 1
  fi
  printf '127.0.0.1:%s\n' "$port" >"$svc/$name.addr.new"
  mv -f "$svc/$name.addr.new" "$svc/$name.addr"
  printf '%s\n' "$pid" >"$svc/$name.pid.new"
  mv -f "$svc/$name.pid.new" "$svc/$name.pid"  # its time stamp is the start's
  started+=("$name")
}

# "up" when NAME runs this checkout's binary, not older than the binary, and answers
# its health check; otherwise it is ended (a stale state file is replaced) with a word
# why, and "down".
check_service() {
  local name="$1" bin="$2" got pid exe p
  if ! got="$(service_pid "$name")"; then
    if [ -f "$svc/$name.pid" ]; then
      echo "run: ludobrisk-$name is not running any more: starting it again" >&2
    fi
    rm -f "$svc/$name.pid" "$svc/$name.addr" "$svc/$name.api"
    echo down
    return
  fi
  pid="${got%% *}"
  exe="${got#* }"
  if ! p="$(service_port "$name")" || ! healthy "$name" "$p"; then
    echo "run: ludobrisk-$name (pid $pid) does not answer its health check: restarting it" >&2
  elif [ "$exe" != "$bin" ]; then
    echo "run: ludobrisk-$name (pid $pid) runs $exe: restarting it from $bin" >&2
  elif [ "$bin" -nt "$svc/$name.pid" ]; then
    echo "run: ludobrisk-$name was rebuilt since it started (pid $pid): restarting it" >&2
  else
    echo up
    return
  fi
  stop_service "$name" >&2
  echo down
}

# Reuses the running services or starts what is missing; sets $api_port, $rooms_port
# and $started (the services started by this run).
started=()
ensure_services() {
  for bin in "$api" "$rooms"; do
    if [ ! -x "$bin" ]; then
      echo "run: $bin is missing (build it: bash scripts/build.sh release)" >&2
      exit 1
    fi
  done
  local api_state rooms_state old_port=0
  # The key: the services share it; one of them started anew needs the other's.
  if [ -s "$svc/key" ]; then
    key="$(cat "$svc/key")"
  else
    key=""
  fi
  api_state="$(check_service api "$api")"
  rooms_state="$(check_service rooms "$rooms")"
  if [ -z "$key" ] || { [ "$api_state" = down ] && [ "$rooms_state" = down ]; }; then
    # Services without their key cannot be matched with a new one: both start afresh,
    # with a fresh key.
    stop_service api
    stop_service rooms
    api_state=down
    rooms_state=down
    key="$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')"
    (umask 077 && printf '%s\n' "$key" >"$svc/key.new")
    mv -f "$svc/key.new" "$svc/key"
  fi
  chmod 600 "$svc/key"
  if [ "$api_state" = up ]; then
    api_port="$(service_port api)"
  else
    old_port="$(cat "$svc/api.last" 2>/dev/null || echo 0)"
    [[ "$old_port" =~ ^[0-9]+$ ]] || old_port=0
    # The seed's pictures (computer players, banners) are on the placeholder host,
    # which does not exist: they move to a closed loopback port, so the app shows its
    # stock pictures at once and looks up no outside name (a seed of the player's own
    # in DATA/api/seed.json is used the same way).
    local seed=services/api/seed.json
    if [ -f "$data/api/seed.json" ]; then seed="$data/api/seed.json"; fi
    sed 's#https://ludobrisk\.example/#http://127.0.0.1:9/#g' "$seed" >"$svc/seed.json"
    # The wallet's secrets for the sandbox payment page and sealed bank details: made once
    # per data folder, beside the database (never in it), in the environment only.
    local secrets="$data/api-secrets"
    (umask 077 && mkdir -p "$secrets" &&
      { [ -s "$secrets/payment_secret" ] || od -An -N24 -tx1 /dev/urandom | tr -d ' \n' >"$secrets/payment_secret"; } &&
      { [ -s "$secrets/wallet_key" ] || od -An -N32 -tx1 /dev/urandom | tr -d ' \n' >"$secrets/wallet_key"; })
    export LUDOBRISK_PAYMENT_SECRET="$(cat "$secrets/payment_secret")"
    export LUDOBRISK_WALLET_KEY="$(cat "$secrets/wallet_key")"
    # The port it had before, when it is free, so a room service keeps its address.
    if ! { [ "$old_port" != 0 ] &&
           start_service api "$old_port" "$api" --data "$data/api" --seed "$svc/seed.json"; }; then
      start_service api 0 "$api" --data "$data/api" --seed "$svc/seed.json" || {
        echo "run: ludobrisk-api did not start (its lines are in $svc/api.log)" >&2
        exit 1
      }
    fi
    api_port="$port"
    printf '%s\n' "$api_port" >"$svc/api.last"
    unset LUDOBRISK_PAYMENT_SECRET LUDOBRISK_WALLET_KEY
  fi
  if [ "$rooms_state" = up ] &&
     [ "$(cat "$svc/rooms.api" 2>/dev/null)" != "http://127.0.0.1:$api_port/" ]; then
    echo "run: the backend moved to port $api_port: restarting ludobrisk-rooms" >&2
    stop_service rooms >&2
    rooms_state=down
  fi
  if [ "$rooms_state" = up ]; then
    rooms_port="$(service_port rooms)"
  else
    start_service rooms 0 "$rooms" --api "http://127.0.0.1:$api_port/" || {
      echo "run: ludobrisk-rooms did not start (its lines are in $svc/rooms.log)" >&2
      exit 1
    }
    rooms_port="$port"
    printf 'http://127.0.0.1:%s/\n' "$api_port" >"$svc/rooms.api"
  fi
}

# One run at a time changes the services.
exec 9>"$svc/lock"
flock 9

if [ "$mode" = stop ]; then
  if ! service_pid api >/dev/null && ! service_pid rooms >/dev/null; then
    echo "run: no local services running"
  fi
  stop_service rooms
  stop_service api
  rm -f "$svc/key"
  exit 0
fi

ensure_services
for name in api rooms; do
  case " ${started[*]} " in
    *" $name "*) echo "run: started ludobrisk-$name (pid $(cat "$svc/$name.pid"))" ;;
    *) echo "run: ludobrisk-$name already running (pid $(cat "$svc/$name.pid"))" ;;
  esac
done
echo "run: backend on 127.0.0.1:$api_port, rooms on 127.0.0.1:$rooms_port (data in $data;" \
  "they keep running: bash scripts/run_app.sh --stop ends them)"
# Where each service's output stands now: only what comes from here on is this run's
# (a service started by this run from its start, less the listening line).
declare -A from
for name in api rooms; do
  case " ${started[*]} " in
    *" $name "*) from[$name.out]="$(head -n 1 "$svc/$name.out" | wc -c)"; from[$name.log]=0 ;;
    *) from[$name.out]="$(stat -c %s "$svc/$name.out" 2>/dev/null || echo 0)"
       from[$name.log]="$(stat -c %s "$svc/$name.log" 2>/dev/null || echo 0)" ;;
  esac
done
# The app opens addresses with xdg-open. It finds this one first: it shows on the terminal
# the sandbox payment page to open in a browser here (the order only: the rest of its
# query is contact data), then hands the address to the system's xdg-open if there is one
# (with none, or no browser, the page can still be opened by hand; its own messages would
# repeat the whole address, so they are not shown).
write_opener() {
  local real bin="$svc/bin"
  real="$(command -v xdg-open || true)"
  if [ "$real" = "$bin/xdg-open" ]; then real=""; fi
  mkdir -p "$bin"
  {
    printf '#!/bin/sh\nreal=%q\n' "$real"
    cat <<'OPENER'
case "$1" in
  http://*/payment/index.php\?* | https://*/payment/index.php\?*)
    page="$(printf '%s' "${1%%\?*}" | tr -cd '[:graph:]')"
    order="$(printf '%s\n' "$1" | sed -n 's/.*[?&]order_id=\([0-9a-f]\{1,64\}\)\($\|&.*\)/\1/p')"
    printf 'run: the payment page (open it in a browser here): %s?order_id=%s\n' "$page" "$order" >&2 ;;
esac
if [ -n "$real" ] && "$real" "$@" 2>/dev/null; then exit 0; fi
echo "run: no browser opened the address here" >&2
exit 3
OPENER
  } >"$bin/xdg-open.new"
  chmod 700 "$bin/xdg-open.new"
  mv -f "$bin/xdg-open.new" "$bin/xdg-open"
}
write_opener
flock -u 9
exec 9>&-
if [ "$mode" = services ]; then exit 0; fi

log="$data/run.log"
if [ -f "$log" ]; then mv -f "$log" "$log.1"; fi
: >"$log"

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

# The services' lines while the app runs: the sign-in codes as they are sent, the rest
# to the log. The followers end with this script.
followers=()
cleanup() {
  for p in "${followers[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${followers[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for name in api rooms; do
  for f in out log; do
    (exec tail -c "+$((from[$name.$f] + 1))" -F --pid=$$ "$svc/$name.$f" 2>/dev/null) \
      > >(show "$name") &
    followers+=($!)
  done
done
export LB_BASE_URL="http://127.0.0.1:$api_port/"
export LB_ROOMS_URL="ws://127.0.0.1:$rooms_port/"
export PATH="$svc/bin:$PATH"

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
sleep 0.3  # the services' last lines about this run reach the log
exit "$status"
