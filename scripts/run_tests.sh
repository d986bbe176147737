#!/usr/bin/env bash
# Sets up, builds and runs every test. With --sanitize it also runs the suite
# a second time under AddressSanitizer + UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh release
ctest --preset release
if [ "${1:-}" = "--sanitize" ]; then
  bash scripts/build.sh asan
  ctest --preset asan
fi
