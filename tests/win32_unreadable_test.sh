#!/usr/bin/env bash
# A folder the Windows program may not read, under Wine. The tests run as root, who reads every
# folder whatever its mode: the test program runs here without CAP_DAC_OVERRIDE and
# CAP_DAC_READ_SEARCH, in a Wine prefix of its own so that its wineserver (which opens the files)
# runs without them too.
#
#   win32_unreadable_test.sh TEST_PROGRAM WORK_FOLDER
#
# The tree: src/open.txt, and src/锁定 (mode 000) with a.txt and 内/b.txt. First the folder is
# locked: the listing must name it, a move run must leave its files alone. Then its permission is
# given back and a new listing must show its files, intact. Drive P: is mapped to a folder whose
# root holds "System Volume Information" and "$RECYCLE.BIN" (mode 000), which the listing of P:
# passes over without a word, and deeper/System Volume Information (mode 000), which it names.
set -u
program=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
export ORVANE_WINE_PREFIXES=${ORVANE_WINE_PREFIXES:-${TMPDIR:-/tmp}/orvane-wine-$(id -u)}-unprivileged
export ORVANE_UNREADABLE_TREE=Z:$work
export ORVANE_SECOND_DRIVE=P: ORVANE_SECOND_VOLUME=$work/volume
filter=Win32WindowTest.AFolderThatCannotBeReadIsNamedAndItsFilesLeftAlone

rm -rf "$work"
mkdir -p "$work/src/锁定/内" "$work/dst" || exit 1
printf open >"$work/src/open.txt"
printf a >"$work/src/锁定/a.txt"
printf b >"$work/src/锁定/内/b.txt"
kept=("$work/volume/System Volume Information" "$work/volume/\$RECYCLE.BIN"
      "$work/volume/deeper/System Volume Information")
mkdir -p "${kept[@]}" || exit 1
printf top >"$work/volume/top.txt"
for k in "${kept[@]}"; do printf x >"$k/x.txt"; done
chmod -R a+rwX "$work"
chmod 000 "$work/src/锁定" "${kept[@]}"
trap 'chmod 755 "$work/src/锁定" "${kept[@]}" 2>/dev/null; rm -rf "$work"' EXIT

run() {
  ORVANE_UNREADABLE_PHASE=$1 setpriv --inh-caps=-dac_override,-dac_read_search \
    --bounding-set=-dac_override,-dac_read_search \
    "$here/wine_run.sh" "$program" --gtest_filter=$filter >"$work/$1.log" 2>&1
  local code=$?
  cat "$work/$1.log"
  # Passed, and not skipped: the test must have run.
  [ $code -eq 0 ] && grep -q '\[  PASSED  \] 1 test' "$work/$1.log" &&
    ! grep -q '\[  SKIPPED \]' "$work/$1.log"
}

if setpriv --inh-caps=-dac_override,-dac_read_search \
  --bounding-set=-dac_override,-dac_read_search ls "$work/src/锁定" >/dev/null 2>&1; then
  echo "the locked folder can still be read without the privileges: nothing to test" >&2
  exit 1
fi
run locked || { echo "FAILED while the folder was locked" >&2; exit 1; }
chmod 755 "$work/src/锁定"
run restored || { echo "FAILED once the permission was given back" >&2; exit 1; }
exit 0
