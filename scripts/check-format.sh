#!/usr/bin/env bash
# Checks that every C++ file is formatted as .clang-format says, without
# changing any: lists each file that clang-format would change and fails if
# there is one. `clang-format -i FILE` formats a file in place.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format.sh: clang-format not found" >&2; exit 2; }

# The files of the checkout, new ones too, or of an unpacked source tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
else
  mapfile -t files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | sort)
fi
[ ${#files[@]} -gt 0 ] || { echo "check-format.sh: no C++ files found" >&2; exit 2; }

differ=0
for file in "${files[@]}"; do
  [ -f "$file" ] || continue  # deleted but not yet committed
  if ! clang-format --dry-run -Werror --style=file "$file" >/dev/null 2>&1; then
    echo "$file"
    differ=$((differ + 1))
  fi
done
if [ "$differ" -ne 0 ]; then
  echo "check-format.sh: $differ of ${#files[@]} files differ from .clang-format ($(clang-format --version))" >&2
  exit 1
fi
echo "check-format.sh: ${#files[@]} files as .clang-format says"
