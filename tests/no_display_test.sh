#!/usr/bin/env bash
# With no display to reach, the program says on stderr that its window cannot be created and ends
# with exit code -1 (255 as the shell sees it) instead of aborting. Cases: no DISPLAY at all, and a
# DISPLAY where no X server listens.
set -u
program=$1
status=0
for display in unset :9876; do
  if [ "$display" = unset ]; then
    env=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
  else
    env=(env -u WAYLAND_DISPLAY DISPLAY="$display" QT_QPA_PLATFORM=xcb)
  fi
  stderr=$("${env[@]}" "$program" 2>&1 >/dev/null)
  code=$?
  if [ "$code" -ne 255 ] || ! grep -q 'window cannot be created' <<<"$stderr"; then
    echo "FAIL (DISPLAY $display): exit code $code, stderr:"
    echo "$stderr"
    status=1
  else
    echo "ok (DISPLAY $display): $(grep 'window cannot be created' <<<"$stderr")"
  fi
done
exit $status
