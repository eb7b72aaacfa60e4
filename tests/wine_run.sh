#!/usr/bin/env bash
# Runs a Windows program under Wine, inside a virtual X server when there is no display.
#
#   ORVANE_WINE_LOCALE  the Unix locale Wine takes the Windows locale from: zh_CN.UTF-8 (the
#                       default; ANSI code page 936 for a program without a code page of its own)
#                       or en_US.UTF-8 (code page 1252)
#   ORVANE_WINE_DPI     the screen's DPI, Wine's LogPixels (default 96)
#   ORVANE_SECOND_DRIVE, ORVANE_SECOND_VOLUME
#                       a drive letter ("O:") and the Unix folder it is mapped to in the prefix:
#                       a second volume, ideally another file system
#
# Each locale and DPI has a Wine prefix of its own, made on first use: <base>-<locale>-<dpi>, where
# the base is ORVANE_WINE_PREFIXES, else WINEPREFIX, else /tmp/orvane-wine-<uid>.
set -u
locale=${ORVANE_WINE_LOCALE:-zh_CN.UTF-8}
dpi=${ORVANE_WINE_DPI:-96}
export LANG=$locale LC_ALL=$locale WINEDEBUG=${WINEDEBUG:--all}
base=${ORVANE_WINE_PREFIXES:-${WINEPREFIX:-${TMPDIR:-/tmp}/orvane-wine-$(id -u)}}
export WINEPREFIX=$base-${locale%%.*}-$dpi
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

# The prefix at its DPI: set once, read by Wine when it next starts.
prepare() {
  [ -f "$WINEPREFIX/.orvane-ready" ] && return 0
  wineboot -i >/dev/null 2>&1
  for key in 'HKCU\Control Panel\Desktop' 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1 || return 1
  done
  wineserver -w
  touch "$WINEPREFIX/.orvane-ready"
}
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9
prepare || { echo "wine_run.sh: could not prepare $WINEPREFIX" >&2; exit 1; }
if [ -n "${ORVANE_SECOND_DRIVE:-}" ] && [ -n "${ORVANE_SECOND_VOLUME:-}" ]; then
  drive=$(printf %s "$ORVANE_SECOND_DRIVE" | tr 'A-Z' 'a-z')
  ln -sfn "$ORVANE_SECOND_VOLUME" "$WINEPREFIX/dosdevices/$drive"
fi
flock -u 9

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1200x24 -noreset" wine "$@"
fi
exec wine "$@"
