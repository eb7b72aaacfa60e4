#!/usr/bin/env bash
# Installs what scripts/package.sh put into dist/ and removes it again, as a user would:
#  - the Debian package with apt-get, so that its declared dependencies are honoured; the
#    installed /usr/bin/orvane opens its window under Xvfb and Esc ends it with code 0, and its
#    credit line opens the page installed with it; the manual page is found; then the package is
#    removed and its files checked gone;
#  - the Windows installer, silently, in a fresh private Wine prefix (Chinese locale): the
#    program's files, its Start-menu shortcut and its Add/Remove Programs entry are checked, the
#    program is started from the shortcut and closed with Esc (code 0); the installed program's
#    credit line opens the page beside it, and a copy of the program without the page opens
#    nothing; then the uninstall command of the entry runs silently and the folder, the shortcut
#    and the entry are checked gone (build/windows/tests/install_check.exe does the Windows
#    side).
set -eu
cd "$(dirname "$0")/.."
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
shopt -s nullglob
debs=(dist/orvane_*_amd64.deb)
setups=(dist/orvane-*-windows-x64-setup.exe)
check=build/windows/tests/install_check.exe
[ ${#debs[@]} -eq 1 ] && [ ${#setups[@]} -eq 1 ] && [ -f "$check" ] ||
  { echo "run scripts/package.sh first"; exit 1; }

# The credit line's test finds the line through the control table and waits on pings: the
# Linux build's tools.
export ORVANE_GEOMETRY=$PWD/build/default/tests/orvane_control_geometry
export ORVANE_X_CLIENT=$PWD/build/default/tests/orvane_x_client

echo "== Debian package ${debs[0]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "./${debs[0]}"
dpkg-query -W -f='${Package} ${Version} ${Status}\n' orvane
bash tests/smoke_test.sh /usr/bin/orvane
docs=/usr/share/doc/orvane
pages=("$docs"/*.html)
[ ${#pages[@]} -eq 1 ] || { echo "FAIL: no one page in $docs"; exit 1; }
bash tests/credit_page_test.sh /usr/bin/orvane "${pages[0]}"
[ "$(man -w orvane)" = /usr/share/man/man1/orvane.1.gz ] || { echo "FAIL: man -w orvane"; exit 1; }
echo "ok: man orvane finds /usr/share/man/man1/orvane.1.gz"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orvane
for f in /usr/bin/orvane /usr/share/applications/org.orvane.Orvane.desktop \
  /usr/share/metainfo/org.orvane.Orvane.metainfo.xml /usr/share/man/man1/orvane.1.gz \
  "${pages[0]}" "$docs/copyright" "$docs/changelog.gz"; do
  [ ! -e "$f" ] || { echo "FAIL: $f is still there after apt-get remove"; exit 1; }
done
echo "ok: the package and its files are gone"

echo "== Windows installer ${setups[0]}"
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES=mscoree,mshtml=
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
folder="C:\\Program Files\\Orvane"
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  set -eu
  wineboot -i
  wineserver -w
  wine "$1" /S
  echo "ok: the installer ran silently"
  wine "$2" installed "$3"
  wineserver -k || true
' install-test "${setups[0]}" "$check" "$folder"
wineserver -w
installed="$WINEPREFIX/drive_c/Program Files/Orvane"  # $folder as the host sees it
pages=("$installed"/*.html)
[ ${#pages[@]} -eq 1 ] && [ -f "${pages[0]}" ] || { echo "FAIL: no one page in $installed"; exit 1; }
bash tests/credit_page_test.sh "$installed/orvane.exe" "${pages[0]}"
mkdir "$scratch/alone"
cp "$installed/orvane.exe" "$scratch/alone/"
bash tests/credit_page_test.sh "$scratch/alone/orvane.exe" none
wineserver -w
xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c '
  set -eu
  wine "$1" uninstall "$2"
  wineserver -k || true
' install-test "$check" "$folder"
echo "ok: Windows install round trip"
