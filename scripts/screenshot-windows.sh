#!/usr/bin/env bash
# Takes a screenshot of the Win32 program under Wine, in a virtual X server, and prints the
# window's outer size. Wine draws the window's frame and title bar itself, as Windows does.
#
#   bash scripts/screenshot-windows.sh [--locale zh_CN|en_US] [--dpi N] [--program EXE] [--out PNG]
#
#   --locale   the locale Wine runs in (default zh_CN; en_US: ANSI code page 1252 on the system)
#   --dpi      the screen's DPI, Wine's LogPixels (default 96); the screen is 1024 x 768 at 96
#              DPI and grows with it
#   --program  default build/windows/orvane.exe
#   --out      default docs/screenshot-windows.png at zh_CN and 96 DPI, else
#              docs/screenshot-windows-<locale>-<dpi>dpi.png
set -eu
cd "$(dirname "$0")/.."
locale=zh_CN dpi=96 program=build/windows/orvane.exe out=""
while [ $# -gt 0 ]; do
  case $1 in
    --locale) locale=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --program) program=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$out" ]; then
  if [ "$locale" = zh_CN ] && [ "$dpi" = 96 ]; then
    out=docs/screenshot-windows.png
  else
    out=docs/screenshot-windows-$locale-${dpi}dpi.png
  fi
fi
mkdir -p "$(dirname "$out")"
screen="$((1024 * dpi / 96))x$((768 * dpi / 96))"
# A prefix of its own per locale and DPI (tests/wine_run.sh makes it), in which Wine draws the
# frames of windows itself.
export ORVANE_WINE_LOCALE=$locale.UTF-8 ORVANE_WINE_DPI=$dpi
export ORVANE_WINE_PREFIXES=${ORVANE_WINE_PREFIXES:-${WINEPREFIX:-${TMPDIR:-/tmp}/orvane-wine-$(id -u)}}-shot
xvfb-run -a -s "-screen 0 ${screen}x24" bash -c '
  set -eu
  bash tests/wine_run.sh reg add "HKCU\\Software\\Wine\\X11 Driver" /v Decorated /d N /f >/dev/null 2>&1
  bash tests/wine_run.sh "$1" & pid=$!
  wid=""
  for _ in $(seq 150); do
    wid=$(xdotool search --name "^OrvaneV1\.0" 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.2
  done
  [ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
  sleep 2
  import -window "$wid" "$2"
  xdotool getwindowgeometry "$wid" | sed -n "s/^ *Geometry: /outer size: /p"
  kill "$pid" 2>/dev/null || true
  WINEPREFIX="$ORVANE_WINE_PREFIXES-${ORVANE_WINE_LOCALE%%.*}-$ORVANE_WINE_DPI" wineserver -k || true
' shot "$program" "$out"
echo "wrote $out ($locale, $dpi DPI, screen $screen)"
