#!/usr/bin/env bash
# Takes a screenshot of the Win32 program under Wine, in a virtual X server, and prints the
# window's outer size. Wine draws the window's frame and title bar itself, as Windows does.
#
#   bash scripts/screenshot-windows.sh [--locale zh_CN|en_US] [--dpi N] [--high-contrast]
#                                      [--program EXE] [--out PNG]
#
#   --locale   the locale Wine runs in (default zh_CN; en_US: ANSI code page 1252 on the system)
#   --dpi      the screen's DPI, Wine's LogPixels (default 96); the screen is 1024 x 768 at 96
#              DPI and grows with it
#   --high-contrast  in a prefix of its own whose colour scheme is black high contrast (the
#              registry's Control Panel\Colors and the high-contrast flag)
#   --program  default build/windows/orvane.exe
#   --out      default docs/screenshot-windows.png at zh_CN and 96 DPI, else
#              docs/screenshot-windows-<locale>-<dpi>dpi.png
set -eu
cd "$(dirname "$0")/.."
locale=zh_CN dpi=96 program=build/windows/orvane.exe out="" scheme=""
while [ $# -gt 0 ]; do
  case $1 in
    --locale) locale=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    --high-contrast) scheme=-high-contrast; shift ;;
    --program) program=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done
if [ -z "$out" ]; then
  if [ -n "$scheme" ]; then
    out=docs/screenshot-windows$scheme.png
  elif [ "$locale" = zh_CN ] && [ "$dpi" = 96 ]; then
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
export ORVANE_WINE_PREFIXES=${ORVANE_WINE_PREFIXES:-${WINEPREFIX:-${TMPDIR:-/tmp}/orvane-wine-$(id -u)}}-shot$scheme
export ORVANE_SCHEME=$scheme
xvfb-run -a -s "-screen 0 ${screen}x24 -noreset" bash -c '
  set -eu
  bash tests/wine_run.sh reg add "HKCU\\Software\\Wine\\X11 Driver" /v Decorated /d N /f >/dev/null 2>&1
  if [ -n "$ORVANE_SCHEME" ]; then
    # Windows High Contrast Black: white text on black, yellow links. Wine reads the colours when
    # it starts; it reports high contrast as off whatever the flag says, so the program goes by
    # the dark face colour there.
    colours="ButtonFace=0 0 0|ButtonText=255 255 255|Window=0 0 0|WindowText=255 255 255"
    colours="$colours|HotTrackingColor=255 255 0|GrayText=63 242 63|Hilight=26 235 255"
    colours="$colours|HilightText=0 0 0|ButtonShadow=128 128 128|ButtonHilight=255 255 255"
    colours="$colours|ButtonLight=192 192 192|ButtonDkShadow=255 255 255|Menu=0 0 0|MenuText=255 255 255"
    IFS="|"
    for entry in $colours; do
      bash tests/wine_run.sh reg add "HKCU\\Control Panel\\Colors" /v "${entry%%=*}" /d "${entry#*=}" /f >/dev/null 2>&1
    done
    unset IFS
    bash tests/wine_run.sh reg add "HKCU\\Control Panel\\Accessibility\\HighContrast" /v Flags /d 127 /f >/dev/null 2>&1
    WINEPREFIX="$ORVANE_WINE_PREFIXES-${ORVANE_WINE_LOCALE%%.*}-$ORVANE_WINE_DPI" wineserver -w || true
  fi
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
