#!/usr/bin/env bash
# The real program under Xvfb with a real window manager, checked from outside as a user sees it:
# through the X server (xwininfo, xprop), the pointer and the keyboard (xdotool) and the screen
# (import).
#
#   wm_test.sh PROGRAM WINDOW-MANAGER WIDTHxHEIGHT CASE
#
# CASE is one of the functions named case_* below. Every wait is bounded; a check that fails says
# what it saw.
set -u

if [ -z "${ORVANE_WM_SESSION:-}" ]; then
  [ $# -eq 4 ] || { echo "usage: $0 PROGRAM WINDOW-MANAGER WIDTHxHEIGHT CASE"; exit 2; }
  for tool in xvfb-run xdotool xprop xwininfo xmessage import compare "$2"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
  done
  export ORVANE_WM_SESSION=1
  exec xvfb-run -a -s "-screen 0 $3x24 -nolisten tcp" bash "$0" "$@"
fi

program=$1 wm=$2 screen=$3 case_name=$4
screen_width=${screen%x*} screen_height=${screen#*x}
work=$(mktemp -d)
# Neither the window manager nor the program reads the settings of the user running the tests.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
pids=()
wm_env=(env)
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  # xfconfd leaves once its bus is gone, writing its settings on the way out.
  for _ in $(seq 20); do rm -rf "$work" 2>/dev/null && break; sleep 0.1; done
}
trap cleanup EXIT

fail() {
  echo "FAIL ($wm, $screen, $case_name): $*"
  exit 1
}

# Polls a command (up to about 10 s, for slow machines and sanitizer builds) until it succeeds.
wait_until() {
  for _ in $(seq 100); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
  if [ "$wm" = openbox ]; then
    mkdir -p "$XDG_CONFIG_HOME/openbox"
    cp /etc/xdg/openbox/rc.xml "$XDG_CONFIG_HOME/openbox/rc.xml"
  fi
  if [ "$wm" = xfwm4 ]; then
    # xfwm4 keeps its settings in xfconfd, reached over a session bus of its own; the program
    # does not see that bus.
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 2>>"$work/wm.log")
    pids+=("$(sed -n 2p <<<"$bus")")
    export NO_AT_BRIDGE=1
    wm_env=(env "DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")")
  fi
  "${wm_env[@]}" "$wm" >"$work/wm.log" 2>&1 &
  pids+=($!)
  wait_until wm_running || fail "$wm did not start: $(cat "$work/wm.log")"
  sleep 0.3
}

start_program() {
  "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name '^OrvaneV1\.0' 2>/dev/null | head -n 1)
    [ -n "$wid" ] && return 0
    sleep 0.1
  done
  fail "no window appeared"
}

# Visible top-level windows whose title matches (window managers add their own, unnamed ones).
count_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }

# left right top bottom, as the window manager reports its frame; nothing when it has none.
frame_extents() {
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
    sed -n 's/^_NET_FRAME_EXTENTS(CARDINAL) = \([0-9]*\), \([0-9]*\), \([0-9]*\), \([0-9]*\)$/\1 \2 \3 \4/p'
}

# The client area: left top width height.
client_rect() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print x, y, w, h}'
}

# The outer rectangle, frame included, as "left,top widthxheight".
outer_rect() {
  local x y w h l=0 r=0 t=0 b=0 extents
  read -r x y w h < <(client_rect "$1")
  extents=$(frame_extents "$1")
  [ -n "$extents" ] && read -r l r t b <<<"$extents"
  echo "$((x - l)),$((y - t)) $((w + l + r))x$((h + t + b))"
}

expected_outer="$(((screen_width - 560) / 2)),$(((screen_height - 437) / 2)) 560x437"

outer_is_expected() { [ "$(outer_rect "$wid")" = "$expected_outer" ]; }
framed() { [ -n "$(frame_extents "$wid")" ]; }

expect_outer_rect() {
  wait_until outer_is_expected || fail "outer rectangle $(outer_rect "$wid") (frame" \
    "$(frame_extents "$wid"), client $(client_rect "$wid")), expected $expected_outer"
  echo "outer $(outer_rect "$wid"), frame $(frame_extents "$wid"), client $(client_rect "$wid")"
}

# A point of the main window's client area, in screen coordinates.
client_point() {
  local x y w h
  read -r x y w h < <(client_rect "$wid")
  echo "$((x + $1)) $((y + $2))"
}

click_at() {
  xdotool mousemove "$1" "$2"
  sleep 0.1
  xdotool click 1
}

# Centres of the controls, from the control table (left + width / 2, top + height / 2).
source_button="48 28"
extract_button="50 310"
check_box_mark="17 377"

program_ends_with_0() {
  wait_until program_ended || fail "the program is still running"
  wait "$program_pid"
  local code=$?
  [ "$code" -eq 0 ] || fail "exit code $code, expected 0"
}
program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }

# --- cases ----------------------------------------------------------------------------------------

# The outer rectangle, the size hints, and what the window manager lets the user do with the frame.
case_geometry() {
  start_wm
  start_program
  wait_until framed || fail "the window manager did not frame the window"
  expect_outer_rect
  sleep 1
  expect_outer_rect

  local hints client w h
  hints=$(xprop -id "$wid" WM_NORMAL_HINTS)
  read -r _ _ w h < <(client_rect "$wid")
  grep -q "program specified minimum size: $w by $h" <<<"$hints" || fail "minimum size: $hints"
  grep -q "program specified maximum size: $w by $h" <<<"$hints" || fail "maximum size: $hints"

  # _MOTIF_WM_HINTS: flags, functions, decorations. Neither names minimise (functions 0x08,
  # decorations 0x20) nor maximise (0x10, 0x40), and neither uses the "all but" form (0x01).
  local motif flags functions decorations
  motif=$(xprop -id "$wid" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ' ')
  IFS=, read -r flags functions decorations _ <<<"$motif"
  [ -n "$decorations" ] || fail "no _MOTIF_WM_HINTS"
  ((flags & 1)) && ((functions & 0x19)) && fail "motif functions offer more: $motif"
  ((flags & 2)) && ((decorations & 0x61)) && fail "motif decorations offer more: $motif"
  ((flags & 3)) || fail "motif hints say nothing: $motif"

  # What the window manager allows. Openbox keeps minimising in its window menu whatever the
  # hints say (it leaves out only the button); resizing and maximising are gone in both.
  local actions
  actions=$(xprop -id "$wid" _NET_WM_ALLOWED_ACTIONS)
  for action in _NET_WM_ACTION_RESIZE _NET_WM_ACTION_MAXIMIZE_HORZ _NET_WM_ACTION_MAXIMIZE_VERT; do
    grep -q "$action" <<<"$actions" && fail "$actions"
  done
  if [ "$wm" != openbox ]; then
    grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" && fail "$actions"
  fi

  # As a user: double-click the caption bar (both window managers maximise on it), then drag the
  # outer bottom-right corner outwards. The window keeps its rectangle.
  local left top
  read -r left top _ <<<"${expected_outer/,/ }"
  local t
  read -r _ _ t _ < <(frame_extents "$wid")
  xdotool mousemove $((left + 200)) $((top + t / 2)) sleep 0.1 click --repeat 2 --delay 80 1
  sleep 0.5
  expect_outer_rect
  xdotool mousemove $((left + 559)) $((top + 436)) sleep 0.1 mousedown 1
  for step in 10 20 40 60; do
    xdotool mousemove $((left + 559 + step)) $((top + 436 + step))
    sleep 0.05
  done
  xdotool mouseup 1
  sleep 0.5
  expect_outer_rect
  # Esc still ends it: the double-click and the drag did not leave it in some other state.
  xdotool key Escape
  program_ends_with_0
}

# The window manager comes after the window has been shown, and later changes its theme: each new
# frame is fitted again.
case_late_frame() {
  start_program
  expect_outer_rect
  framed && fail "framed with no window manager running"
  start_wm
  wait_until framed || fail "the window manager did not frame the window"
  expect_outer_rect
  local before
  before=$(frame_extents "$wid")
  if [ "$wm" = openbox ]; then
    sed -i 's|<name>Clearlooks</name>|<name>Bear2</name>|' "$XDG_CONFIG_HOME/openbox/rc.xml"
    openbox --reconfigure
  else
    "${wm_env[@]}" xfconf-query -c xfwm4 -p /general/theme -s Default-xhdpi
  fi
  frame_changed() { [ "$(frame_extents "$wid")" != "$before" ]; }
  wait_until frame_changed || fail "the theme did not change the frame ($before)"
  expect_outer_rect
}

# Alt+F4 goes to the window manager, which asks the window to close.
case_alt_f4() {
  start_wm
  start_program
  wait_until framed || fail "not framed"
  expect_outer_rect
  xdotool key alt+F4
  program_ends_with_0
}

# A pointer click on the frame's close box, the last button at the right of the caption bar.
case_close_box() {
  start_wm
  start_program
  wait_until framed || fail "not framed"
  expect_outer_rect
  local left top r t
  read -r left top _ <<<"${expected_outer/,/ }"
  read -r _ r t _ < <(frame_extents "$wid")
  click_at $((left + 560 - r - close_box_from_right)) $((top + t / 2 + close_box_down))
  program_ends_with_0
}

# Another window becomes active, the user comes back by clicking the caption bar: the control that
# had the focus has it again. Space then ticks the check box, which shows on the screen.
case_focus_returns() {
  start_wm
  start_program
  wait_until framed || fail "not framed"
  expect_outer_rect
  xdotool key --window "$wid" Tab Tab  # 原始目录按钮 -> 列表框1 -> 选择框1
  sleep 0.3
  xmessage -geometry +0+0 -name other "another window" &
  pids+=($!)
  other_active() {
    local active
    active=$(xdotool getactivewindow 2>/dev/null) && [ -n "$active" ] && [ "$active" != "$wid" ]
  }
  wait_until other_active || fail "the other window did not become active"
  local left top t x y
  read -r left top _ <<<"${expected_outer/,/ }"
  read -r _ _ t _ < <(frame_extents "$wid")
  click_at $((left + 200)) $((top + t / 2))
  main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }
  wait_until main_active || fail "the main window did not become active again"
  read -r x y < <(client_point $check_box_mark)
  local mark="12x12+$((x - 6))+$((y - 6))"
  import -window root -crop "$mark" +repage "$work/before.png"
  xdotool key space
  sleep 0.5
  import -window root -crop "$mark" +repage "$work/after.png"
  local differing
  differing=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
  [ "${differing%% *}" -gt 10 ] ||
    fail "Space after coming back did not tick the check box ($differing pixels changed)"
  [ "$(count_windows '^选择您要处理文件的目录')" -eq 0 ] || fail "Space opened the folder chooser"
}

# While the folder chooser, then the message box, is open, clicks on the main window's buttons start
# nothing; once it is closed, the same click does.
case_modal_dialogs() {
  start_wm
  start_program
  wait_until framed || fail "not framed"
  expect_outer_rect
  local chooser='^选择您要处理文件的目录' message='^信息：' dialog sx sy ex ey
  read -r sx sy < <(client_point $source_button)
  read -r ex ey < <(client_point $extract_button)
  chooser_open() { [ "$(count_windows "$chooser")" -ge 1 ]; }
  message_open() { [ "$(count_windows "$message")" -ge 1 ]; }
  # Out of the way of the buttons, so that the clicks below land on the main window.
  move_aside() {
    dialog=$(xdotool search --onlyvisible --name "$1" | head -n 1)
    xdotool windowmove --sync "$dialog" $((screen_width - 120)) $((screen_height - 120))
    sleep 0.3
  }

  click_at "$sx" "$sy"
  wait_until chooser_open || fail "the source button did not open the folder chooser"
  move_aside "$chooser"
  click_at "$sx" "$sy"
  click_at "$ex" "$ey"
  sleep 0.5
  [ "$(count_windows "$chooser")" -eq 1 ] || fail "a click opened a second folder chooser"
  # Choose an empty folder: extracting its file names then says so in a message box.
  mkdir -p "$work/empty"
  xdotool windowactivate --sync "$dialog"
  xdotool type --delay 5 "$work/empty"
  xdotool key Return
  chooser_closed() { [ "$(count_windows "$chooser")" -eq 0 ]; }
  wait_until chooser_closed || fail "the folder chooser did not close"

  click_at "$ex" "$ey"
  wait_until message_open || fail "extracting from an empty folder showed no message"
  move_aside "$message"
  click_at "$ex" "$ey"
  click_at "$sx" "$sy"
  sleep 0.5
  [ "$(count_windows "$message")" -eq 1 ] || fail "a click showed a second message box"
  [ "$(count_windows "$chooser")" -eq 0 ] || fail "a click opened the folder chooser"
  xdotool windowactivate --sync "$dialog"
  xdotool key Return
  message_closed() { [ "$(count_windows "$message")" -eq 0 ]; }
  wait_until message_closed || fail "the message box did not close"
  # The main window answers again.
  click_at "$sx" "$sy"
  wait_until chooser_open || fail "the source button no longer opens the folder chooser"
}

# Where the close box sits in each window manager's default theme: its centre's distance from the
# inner edge of the right border, and from the middle of the top of the frame.
case "$wm" in
  openbox) close_box_from_right=10 close_box_down=0 ;;
  xfwm4) close_box_from_right=12 close_box_down=0 ;;
  *) fail "no place known for the close box of $wm" ;;
esac

declare -F "case_$case_name" >/dev/null || fail "no such case"
"case_$case_name"
echo "ok ($wm, $screen, $case_name)"
