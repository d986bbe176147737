#!/usr/bin/env bash
# The run command's services between runs, on real processes and a data folder of its
# own: started once and then found again; one gone, or a stale file naming another
# process, started again (that process left alone); one rebuilt since it started,
# restarted on its port; --stop ends them. The key: 0600, on no command line. The sandbox
# payment page answers on the backend's address, its secrets kept per data folder.
#   run_services.sh API ROOMS OUT
set -euo pipefail
api="$1" rooms="$2" out="$3"
script="$(dirname "$0")/../../scripts/run_app.sh"
export XDG_DATA_HOME="$out/xdg" LB_RUN_BUILD=0 LB_RUN_API="$api" LB_RUN_ROOMS="$rooms"
svc="$XDG_DATA_HOME/ludobrisk/services"
bystander=""
finish() {
  bash "$script" --stop >/dev/null 2>&1 || true
  if [ -n "$bystander" ]; then kill "$bystander" 2>/dev/null || true; fi
}
trap finish EXIT
finish
rm -rf "$out"
mkdir -p "$out"

fail() { echo "run_services: FAILED: $*" >&2; exit 1; }
said=""
run() {
  said="$(bash "$script" "$@" 2>&1)" || fail "run_app.sh $* ended with $?: $said"
  printf '%s\n' "$said" | sed 's/^/  /'
}
says() { [[ "$said" == *"$1"* ]] || fail "run_app.sh did not say '$1'"; }
pid() { cat "$svc/$1.pid"; }

run --services-only
says "started ludobrisk-api"
says "started ludobrisk-rooms"
[ "$(stat -c %a "$svc/key")" = 600 ] || fail "the key file has mode $(stat -c %a "$svc/key")"
key="$(cat "$svc/key")"
for name in api rooms; do
  if tr '\0' ' ' <"/proc/$(pid $name)/cmdline" | grep -qF "$key"; then
    fail "the key is on the command line of ludobrisk-$name"
  fi
  # Holding the runs' lock, a service would stall every later run.
  if ls -l "/proc/$(pid $name)/fd" | grep -qF "$svc/lock"; then
    fail "ludobrisk-$name holds the runs' lock"
  fi
done
api_pid="$(pid api)" rooms_pid="$(pid rooms)" api_addr="$(cat "$svc/api.addr")"

# The sandbox payment page is open on the backend's address (a browser here reaches it):
# the payment secret came, else every payment path answers 503. The wallet's secrets are
# files of the data folder, the user's only, on no command line.
secrets="$XDG_DATA_HOME/ludobrisk/api-secrets"
page_status() {
  local reply=""
  exec 3<>"/dev/tcp/127.0.0.1/${api_addr##*:}"
  printf 'GET /payment/index.php?order_id=%032d HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' 0 >&3
  IFS= read -r -t 5 reply <&3 || true
  exec 3<&- 3>&-
  printf '%s\n' "$reply" | cut -d' ' -f2
}
[ "$(page_status)" = 404 ] || fail "the payment page answered $(page_status), not 404 for no such order"
[ "$(stat -c %a "$secrets")" = 700 ] || fail "the secrets folder has mode $(stat -c %a "$secrets")"
for f in payment_secret wallet_key; do
  [ "$(stat -c %a "$secrets/$f")" = 600 ] || fail "$f has mode $(stat -c %a "$secrets/$f")"
  if tr '\0' ' ' <"/proc/$api_pid/cmdline" | grep -qF "$(cat "$secrets/$f")"; then
    fail "the $f is on the backend's command line"
  fi
done
wallet_secrets="$(cat "$secrets/payment_secret" "$secrets/wallet_key")"

run --services-only
says "ludobrisk-api already running (pid $api_pid)"
says "ludobrisk-rooms already running (pid $rooms_pid)"

# Gone: started again, with the other's key.
kill -KILL "$rooms_pid"
while kill -0 "$rooms_pid" 2>/dev/null; do sleep 0.05; done
run --services-only
says "ludobrisk-rooms is not running any more"
says "ludobrisk-api already running (pid $api_pid)"
[ "$(pid rooms)" != "$rooms_pid" ] || fail "the room service was not started again"
[ "$(cat "$svc/key")" = "$key" ] || fail "a new key for one service of two"

# A stale file naming a live process that is not the service: that process is left
# alone, --stop included.
kill -KILL "$api_pid"
while kill -0 "$api_pid" 2>/dev/null; do sleep 0.05; done
sleep 300 &
bystander=$!
echo "$bystander" >"$svc/api.pid"
run --services-only
says "ludobrisk-api is not running any more"
kill -0 "$bystander" 2>/dev/null || fail "a process that is not the service was ended"
[ "$(cat "$svc/api.addr")" = "$api_addr" ] || fail "the backend did not keep its port"
api_pid="$(pid api)" rooms_pid="$(pid rooms)"

# Rebuilt since it started: restarted, on its port, so the room service stays.
# (older than the binary, however long ago that was built)
touch -d "@$(($(stat -c %Y "$api") - 3600))" "$svc/api.pid"
run --services-only
says "ludobrisk-api was rebuilt since it started (pid $api_pid): restarting it"
says "ludobrisk-rooms already running (pid $rooms_pid)"
[ "$(cat "$svc/api.addr")" = "$api_addr" ] || fail "the rebuilt backend did not keep its port"
api_pid="$(pid api)"
[ "$(cat "$secrets/payment_secret" "$secrets/wallet_key")" = "$wallet_secrets" ] ||
  fail "new wallet secrets for the same data folder (its sealed bank details unreadable)"
[ "$(page_status)" = 404 ] || fail "the restarted backend's payment page answered $(page_status)"

run --stop
says "stopped ludobrisk-api (pid $api_pid)"
says "stopped ludobrisk-rooms (pid $rooms_pid)"
for p in "$api_pid" "$rooms_pid"; do
  if kill -0 "$p" 2>/dev/null; then fail "pid $p still runs after --stop"; fi
done
for f in api.pid rooms.pid key; do
  [ ! -e "$svc/$f" ] || fail "--stop left $f"
done
kill -0 "$bystander" 2>/dev/null || fail "--stop ended a process that is not the service"
run --stop
says "no local services running"
echo "run_services: passed"
