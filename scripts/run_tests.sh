#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize it then runs the suite a
# second time under AddressSanitizer + UndefinedBehaviorSanitizer, less the
# real-pace app games (label e2e-app), which the plain run has played: they wait
# on the game's clocks, and every other test (the short end-to-end ones too)
# runs under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
bash scripts/test_preset.sh release
if [ "${1:-}" = "--sanitize" ]; then
  bash scripts/build.sh asan
  bash scripts/test_preset.sh asan -LE e2e-app
fi
