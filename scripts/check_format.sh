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
# One clang-format per file, as many at once as there are cores; each names its file
# when it differs.
bad=()
while IFS= read -r f; do bad+=("$f"); done < <(
  git ls-files -z '*.cpp' '*.h' '*.cc' '*.hpp' |
    xargs -0 -r -n 16 -P "$(nproc)" sh -c \
      'for f; do "$0" --dry-run --Werror "$f" >/dev/null 2>&1 || printf "%s\n" "$f"; done' "$cf" |
    sort)
if [ ${#bad[@]} -gt 0 ]; then
  echo "format: ${#bad[@]} file(s) differ from .clang-format:" >&2
  printf '  %s\n' "${bad[@]}" >&2
  echo "format: fix with: clang-format -i <file>..." >&2
  exit 1
fi
echo "format: $(git ls-files '*.cpp' '*.h' '*.cc' '*.hpp' | wc -l) files match .clang-format"
