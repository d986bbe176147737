#!/usr/bin/env bash
# Fails, naming the files, when a tracked C++ file differs from what .clang-format makes
# of it. Fix with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
cd "$(dirname "$0")/.."
cf="${CLANG_FORMAT:-clang-format}"
if ! command -v "$cf" >/dev/null; then
  echo "format: $cf not found (scripts/setup.sh installs it)" >&2
  exit 1
fi
bad=()
while IFS= read -r -d '' f; do
  if ! "$cf" --dry-run --Werror "$f" >/dev/null 2>&1; then bad+=("$f"); fi
done < <(git ls-files -z '*.cpp' '*.h' '*.cc' '*.hpp')
if [ ${#bad[@]} -gt 0 ]; then
  echo "format: ${#bad[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format: fix with: clang-format -i <file>..." >&2
  exit 1
fi
echo "format: $(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp' | wc -l) files match .clang-format"
