#!/usr/bin/env bash
# Sets up, builds and runs the app. With no display it runs inside a virtual
# X display (xvfb-run); with no sound device it runs silent.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
app=build/release/client/app/ludobrisk
# No sound card and no sound server: say so once instead of the sound library's noise.
if [ -z "${SDL_AUDIODRIVER:-}" ] && [ ! -e /dev/snd ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] &&
   [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ] && [ -z "${PULSE_SERVER:-}" ]; then
  echo "run: no sound device, running silent"
  export SDL_AUDIODRIVER=dummy
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  if command -v xvfb-run >/dev/null; then
    echo "run: no display, using a virtual one (xvfb-run)"
    exec xvfb-run -a -s "-screen 0 720x1280x24" "$app" "$@"
  fi
  echo "run: no display, running headless"
  exec "$app" --headless "$@"
fi
exec "$app" "$@"
