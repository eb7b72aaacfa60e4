#!/usr/bin/env bash
# Runs tests/qt_atspi_test.py on its own X server (Xvfb) and session bus (dbus-run-session), as a
# screen reader on the desktop reads the program: the session bus starts the accessibility bus
# and its registry (at-spi2-core) when asked for them.
#
#   qt_atspi_test.sh dialogs|details LOCALE PROGRAM
set -u
[ $# -eq 3 ] || { echo "usage: $0 dialogs|details LOCALE PROGRAM"; exit 2; }
for tool in xvfb-run dbus-run-session; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "at-spi2-core is missing (bash scripts/deps.sh)"; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
  { echo "python3-pyatspi is missing (bash scripts/deps.sh)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Neither the buses nor the program read the settings of the user running the tests.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
exec xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1024x768x24 -nolisten tcp -noreset" \
  dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/qt_atspi_test.py" "$@" 2>&1
