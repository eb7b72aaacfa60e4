#!/usr/bin/env bash
# Starts the real program under Xvfb, presses its credit line with the pointer and checks what
# the program hands to the desktop: the file address of the page it ships with, or nothing at all
# when the page is missing. The address reaches xdg-open, and a stand-in first on PATH records it
# instead of starting a browser: the Qt program calls xdg-open itself; the Windows program (run
# under Wine when PROGRAM ends in .exe) hands the page to ShellExecuteW, and Wine's handler of
# .html files, winebrowser, calls xdg-open. Esc then ends the program with code 0.
#
#   credit_page_test.sh PROGRAM PAGE   the press opens PAGE (an absolute path)
#   credit_page_test.sh PROGRAM none   the press opens nothing, and the program goes on
#
# ORVANE_GEOMETRY is orvane_control_geometry (where the credit line lies) and ORVANE_X_CLIENT
# orvane_x_client (a ping answered once the program has handled what came before), both from the
# Linux build: the control table is the same for both programs.
set -u
[ $# -eq 2 ] || { echo "usage: $0 PROGRAM PAGE|none"; exit 2; }
for tool in xvfb-run xdotool xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
done
for tool in "${ORVANE_GEOMETRY:-}" "${ORVANE_X_CLIENT:-}"; do
  [ -x "$tool" ] || { echo "ORVANE_GEOMETRY and ORVANE_X_CLIENT must name the tools of the Linux build"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$@" >>"$work/opened"
EOF
chmod +x "$work/bin/xdg-open"

inner=$(cat <<'INNER'
set -u
program=$1 page=$2 opened=$3 wine_run=$4 opened_by=$5
case $program in
  *.exe)
    # A fresh Wine prefix knows the .html handler but not yet that .html files are its own.
    bash "$wine_run" reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null 2>&1
    bash "$wine_run" "$program" &
    ;;
  *) "$program" & ;;
esac
pid=$!
finish() { kill $pid 2>/dev/null; exit 1; }
for _ in $(seq 200); do
  wid=$(xdotool search --name '^OrvaneV1\.0' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
[ -n "$wid" ] || { echo "FAIL: no window appeared"; finish; }
# Everything the program had to do before is done: it has answered two pings.
settle() {
  "$ORVANE_X_CLIENT" ping "$wid" 10000 >/dev/null && "$ORVANE_X_CLIENT" ping "$wid" 10000 >/dev/null
}
settle || { echo "FAIL: the program does not answer"; finish; }
# The middle of the credit line, in the window's client area as the control table places it.
read -r x y < <("$ORVANE_GEOMETRY" |
  awk '$1 == "control" && $2 == "标签3" {printf "%d %d\n", $3 + $5 / 2, $4 + $6 / 2}')
xdotool mousemove --window "$wid" "$x" "$y" click 1
if [ "$page" = none ]; then
  # Once the press has been handled, a page being opened would have started the stand-in; it has
  # written by the time no copy of it runs any more.
  settle || { echo "FAIL: the program does not answer after the press"; finish; }
  for _ in $(seq 100); do
    pgrep -f "$opened_by" >/dev/null || break
    sleep 0.1
  done
  if [ -s "$opened" ]; then echo "FAIL: the press opened $(cat "$opened")"; finish; fi
  kill -0 $pid 2>/dev/null || { echo "FAIL: the program ended on the press"; exit 1; }
  echo "ok: the press opened nothing"
else
  for _ in $(seq 150); do
    [ -s "$opened" ] && break
    sleep 0.1
  done
  [ -s "$opened" ] || { echo "FAIL: the press opened nothing"; finish; }
  url=$(head -n 1 "$opened")
  decoded=$(printf '%b' "${url//%/\\x}")
  if [ "$(wc -l <"$opened")" -ne 1 ] || [ "${decoded#file://}" = "$decoded" ] ||
    [ "$(realpath -m "${decoded#file://}")" != "$(realpath -m "$page")" ]; then
    echo "FAIL: the press opened $(cat "$opened"), not the file address of $page"
    finish
  fi
  echo "ok: the press opened $url"
fi
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key Escape
for _ in $(seq 100); do
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
kill -0 $pid 2>/dev/null && { echo "FAIL: Esc did not end the program"; finish; }
wait $pid; code=$?
echo "exit code $code"
exit $code
INNER
)
PATH=$work/bin:$PATH env -u DBUS_SESSION_BUS_ADDRESS \
  xvfb-run -a -s "-screen 0 1024x768x24 -noreset" bash -c "$inner" credit "$1" "$2" "$work/opened" \
  "$(dirname "$0")/wine_run.sh" "$work/bin/xdg-open"
