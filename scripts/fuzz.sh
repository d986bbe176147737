#!/usr/bin/env bash
# Builds the fuzz preset and runs fuzz targets against copies of their seeds.
#   scripts/fuzz.sh TARGET SECONDS   one of: json_reader details layout_loader preference_store settings room_frame form_parser
#   scripts/fuzz.sh all SECONDS      every target, side by side
# A finding (crash, sanitizer report, broken check, timeout, memory limit) fails
# the run; the input is printed as a hex dump and as base64, with the target's
# output, and kept under build/fuzz/findings/. The tree is never written to.
# Settings: LB_FUZZ_SEED (default 1), LB_FUZZ_JOBS (build jobs, default 6).
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(json_reader details layout_loader preference_store settings room_frame form_parser cricket_call cricket_settlement picture_check wallet_answers compete_lists)
target="${1:-}"
seconds="${2:-60}"
if [ -z "$target" ] || ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET|all SECONDS (targets: ${all_targets[*]})" >&2
  exit 2
fi
if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
else
  case " ${all_targets[*]} " in
    *" $target "*) targets=("$target") ;;
    *) echo "fuzz: unknown target $target (known: ${all_targets[*]})" >&2; exit 2 ;;
  esac
fi
if ! command -v clang++-16 >/dev/null; then
  echo "fuzz: clang++-16 not found; install it with: bash scripts/setup.sh --fuzz" >&2
  exit 1
fi

echo "fuzz: building the fuzz preset"
mkdir -p build
# The preset builds the fuzz targets and the libraries they link, nothing else.
if ! LB_BUILD_JOBS="${LB_FUZZ_JOBS:-6}" bash scripts/build.sh fuzz >build/fuzz-build.log 2>&1; then
  cat build/fuzz-build.log >&2
  echo "fuzz: the build failed" >&2
  exit 1
fi

seed="${LB_FUZZ_SEED:-1}"
# Stack traces with function names and lines.
for sym in llvm-symbolizer-16 llvm-symbolizer; do
  if command -v "$sym" >/dev/null; then
    export ASAN_SYMBOLIZER_PATH="$(command -v "$sym")"
    break
  fi
done
findings="build/fuzz/findings"
# Files the targets write (the store's database) go to memory when it can: the
# runs then measure the code, not the disk.
scratch_base="${TMPDIR:-/tmp}"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch_base=/dev/shm; fi
scratch="$(mktemp -d "$scratch_base/lb-fuzz.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

max_len() {
  case "$1" in
    preference_store) echo 16384 ;;
    layout_loader) echo 8192 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t="$1" work="$scratch/$1"
  mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
  cp tests/fuzz/corpus/"$t"/* "$work/corpus/"
  local rc=0
  TMPDIR="$work/tmp" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
    UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "build/fuzz/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -seed="$seed" \
    -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=10 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" \
    >"$work/log" 2>&1 || rc=$?
  echo "$rc" >"$work/rc"
}

for t in "${targets[@]}"; do
  echo "fuzz: $t for ${seconds}s (seed $seed)"
  run_one "$t" &
done
wait

failed=()
for t in "${targets[@]}"; do
  work="$scratch/$t"
  rc="$(cat "$work/rc")"
  runs="$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | grep -o '[0-9]*$' || true)"
  if [ "$rc" = 0 ]; then
    echo "fuzz: $t passed (${runs:-?} runs)"
    continue
  fi
  failed+=("$t")
  echo "fuzz: $t FAILED (exit $rc); its output from the finding on:"
  # The report starts at the first error line; the lines before are progress.
  first="$(grep -n -m 1 -E '==[0-9]+==ERROR|runtime error:|fuzz check failed|terminate called|ERROR: libFuzzer' \
    "$work/log" | cut -d: -f1 || true)"
  tail -n "+$(( ${first:-1} > 5 ? ${first:-1} - 5 : 1 ))" "$work/log" | head -n 150 | sed 's/^/  | /'
  mkdir -p "$findings/$t"
  for a in "$work"/artifacts/*; do
    [ -e "$a" ] || continue
    cp "$a" "$findings/$t/"
    echo "fuzz: input $(basename "$a") ($(stat -c %s "$a") bytes), kept in $findings/$t/:"
    od -A x -t x1z -v "$a" | head -n 64 | sed 's/^/  /'
    echo "  base64:"
    base64 -w 76 "$a" | head -n 200 | sed 's/^/  /'
  done
  echo "fuzz: reproduce with build/fuzz/tests/fuzz/fuzz_$t $findings/$t/<input>"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
