#!/usr/bin/env bash
# Configures and builds one preset (default: release): every target of the preset,
# or only the targets named after it (and what they need).
#   scripts/build.sh [PRESET [TARGET...]]
# With ccache installed the compilers run through it, with one cache for every clone
# of the user's (CCACHE_DIR, default ${XDG_CACHE_HOME:-~/.cache}/ludobrisk/ccache), so
# a fresh clone in the same place builds from what an earlier one compiled. No
# base_dir, not even one from the environment: it would make __FILE__ relative to the
# build folder, and tests find their data beside their source through it.
# LB_CCACHE=0 builds without the cache.
# Settings: LB_BUILD_JOBS (default: the cores this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
shift || true

cache=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
if [ "${LB_CCACHE:-1}" != 0 ] && command -v ccache >/dev/null; then
  ccache_dir="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/ludobrisk/ccache}"
  mkdir -p "$ccache_dir"
  # The settings go in the launcher itself, so a later `cmake --build` of this folder
  # uses the same cache whatever its environment.
  launcher="$(command -v env);CCACHE_DIR=$ccache_dir;CCACHE_BASEDIR=;$(command -v ccache)"
  cache=(-DCMAKE_CXX_COMPILER_LAUNCHER="$launcher")
fi

if [ $# -gt 0 ]; then
  echo "build: preset $preset, targets $*"
  targets=(--target "$@")
else
  echo "build: preset $preset"
  targets=()
fi
cmake --preset "$preset" "${cache[@]}" >/dev/null
cmake --build --preset "$preset" -j "${LB_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
