#!/usr/bin/env bash
# Runs one preset's tests; arguments after the preset go to ctest (-LE e2e-app, -R X).
#   scripts/test_preset.sh PRESET [CTEST ARGUMENTS...]
# The real-pace app games (label e2e-app) spend their minutes waiting on the game's
# clocks, so each gets a slot of its own on top of one per core: they run beside the
# rest of the suite instead of holding it back, even on two cores (their COST starts
# them first).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="$1"
shift
cores="${LB_TEST_JOBS:-$(nproc)}"
waiting="$(ctest --preset "$preset" -N -L e2e-app "$@" | grep -c '^ *Test *#' || true)"
echo "test: preset $preset, $cores at a time plus $waiting real-pace games"
ctest --preset "$preset" -j "$((cores + waiting))" "$@"
