#!/usr/bin/env bash
# With no display to reach, the program says on stderr that its window cannot be created and ends
# with exit code -1 (255 as the shell sees it) instead of aborting, and in its own words rather
# than Qt's about platform plugins. Cases: no DISPLAY at all, a DISPLAY where no X server listens
# (both with Qt told to use X11, and left to the program's own choice), and a Wayland session whose
# compositor is gone, with no X display either.
set -u
program=$1
status=0
missing_runtime=$(mktemp -d)
trap 'rm -rf "$missing_runtime"' EXIT
chmod 700 "$missing_runtime"
cases=(
  "no DISPLAY, X11|env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb"
  "DISPLAY :9876, X11|env -u WAYLAND_DISPLAY DISPLAY=:9876 QT_QPA_PLATFORM=xcb"
  "DISPLAY :9876|env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:9876"
  "Wayland socket gone, no DISPLAY|env -u DISPLAY -u QT_QPA_PLATFORM WAYLAND_DISPLAY=gone
    XDG_SESSION_TYPE=wayland XDG_RUNTIME_DIR=$missing_runtime"
)
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  read -r -a env <<<"$(tr '\n' ' ' <<<"${entry#*|}")"
  stderr=$("${env[@]}" "$program" 2>&1 >/dev/null)
  code=$?
  if [ "$code" -ne 255 ] || ! grep -q 'window cannot be created' <<<"$stderr" ||
    grep -qi 'platform plugin' <<<"$stderr"; then
    echo "FAIL ($name): exit code $code, stderr:"
    echo "$stderr"
    status=1
  else
    echo "ok ($name): $(grep 'window cannot be created' <<<"$stderr")"
  fi
done
exit $status
