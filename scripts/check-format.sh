#!/usr/bin/env bash
# Fails when a file of the program, its test support or its tests has drifted from the project's
# style (.clang-format at the root), and names each such file; `--fix` formats them in place.
set -eu
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' | grep -E '^(platform|sorting|window|testing|tests|fuzz|bench)/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
drifted=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f (bash scripts/check-format.sh --fix)"
    drifted=1
  fi
done
[ "$drifted" -eq 0 ] && echo "format: ${#files[@]} files as .clang-format has them"
exit "$drifted"
