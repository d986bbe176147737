#!/usr/bin/env bash
# Installs every Debian package that building, testing and running need.
# With --fuzz it adds the compiler for the fuzz targets (scripts/fuzz.sh).
# Safe to run twice: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkgconf git ca-certificates
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev fonts-dejavu-core
  libcurl4-openssl-dev nlohmann-json3-dev libsqlite3-dev libboost1.81-dev libsodium-dev
  libspdlog-dev libfmt-dev libcli11-dev libpqxx-dev postgresql
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth librsvg2-bin clang-format python3
)
# The backend decodes and re-encodes profile pictures itself.
PACKAGES+=(libpng-dev libjpeg62-turbo-dev)
# The cluster: room nodes meet through Redis (hiredis), nginx is its one address.
PACKAGES+=(libhiredis-dev redis-server nginx-light)
# The compiler cache scripts/build.sh uses, so a fresh clone builds from an earlier one.
PACKAGES+=(ccache)
# Debian's default clang (14) cannot build the tree; 16 with its fuzzer runtime can.
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang-16 libclang-rt-16-dev)
fi
# The load generator and the reference server the service benchmarks compare with.
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=(wrk nginx-light)
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages already installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done"
