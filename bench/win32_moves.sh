#!/usr/bin/env bash
# Times the two ways a Windows move can cross volumes (bench/win32_moves.cpp) under Wine, between
# a folder on the disk and one on tmpfs (/dev/shm), both reached through Wine's drive Z:.
#
#   bash bench/win32_moves.sh [FILES [REPETITIONS [BYTES]]]   (300 files of 4096 bytes, best of 5)
#
# Needs the Windows build (cmake --preset windows && cmake --build --preset windows).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
exe="$repo/build/windows/bench/orvane_bench_win32_moves.exe"
[ -x "$exe" ] || { echo "build the Windows preset first: $exe is missing" >&2; exit 1; }
disk=$(mktemp -d "${TMPDIR:-/tmp}/orvane-moves-XXXXXX")
shm=$(mktemp -d /dev/shm/orvane-moves-XXXXXX)
trap 'rm -rf "$disk" "$shm"' EXIT
bash "$repo/tests/wine_run.sh" "$exe" "Z:${disk//\//\\}" "Z:${shm//\//\\}" "$@"
