#!/usr/bin/env bash
# Runs tests/orca_test.py with Orca on its own X server (Xvfb) under openbox, with a session bus
# (dbus-run-session) that starts the accessibility bus and its registry when asked for them.
#
#   orca_test.sh LOCALE PROGRAM FILES [TRIES]
set -u
[ $# -ge 3 ] || { echo "usage: $0 LOCALE PROGRAM FILES [TRIES]"; exit 2; }
if [ -z "${ORVANE_ORCA_SESSION:-}" ]; then
  for tool in xvfb-run dbus-run-session openbox orca xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
  done
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "python3-pyatspi is missing (bash scripts/deps.sh)"; exit 1; }
  export ORVANE_ORCA_SESSION=1
  exec xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24 -nolisten tcp" \
    dbus-run-session -- bash "$0" "$@" 2>&1
fi
work=$(mktemp -d)
# Neither the buses, Orca, openbox nor the program read the settings of the user running the tests.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
  XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
mkdir -p "$HOME" "$XDG_CONFIG_HOME/openbox" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
chmod 700 "$XDG_RUNTIME_DIR"
cp /etc/xdg/openbox/rc.xml "$XDG_CONFIG_HOME/openbox/rc.xml"
openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
/usr/bin/python3 -u "$(dirname "$0")/orca_test.py" "$@"
