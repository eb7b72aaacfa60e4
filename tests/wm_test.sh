#!/usr/bin/env bash
# The real program under Xvfb with a real window manager (or none), checked from outside as a
# user sees it: through the X server (xwininfo, xprop), the pointer and the keyboard (xdotool), the
# screen (import), and as a window manager sees it (orvane_x_client: pings, close requests).
#
#   wm_test.sh PROGRAM GEOMETRY X-CLIENT WINDOW-MANAGER WIDTHxHEIGHT CASE
#
# GEOMETRY is orvane_control_geometry, which prints the window size and the controls' places;
# X-CLIENT is orvane_x_client. WINDOW-MANAGER is openbox, xfwm4 or none. CASE is one of the
# functions named case_* below. Every wait is bounded and waits on an event, never a fixed time:
# a check that something did not happen comes after a round trip through the program's event
# queue and the window manager's (settle). A check that fails says what it saw, and with
# ORVANE_FAILSHOT=FILE first saves the screen there.
set -u

if [ -z "${ORVANE_WM_SESSION:-}" ]; then
  [ $# -eq 6 ] ||
    { echo "usage: $0 PROGRAM GEOMETRY X-CLIENT WINDOW-MANAGER WIDTHxHEIGHT CASE"; exit 2; }
  tools=(xvfb-run xdotool xprop xwininfo xmessage import compare)
  [ "$4" = none ] || tools+=("$4")
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
  done
  export ORVANE_WM_SESSION=1
  # From a display number picked at random: tests that run beside these take the first free one.
  # -noreset: the X server stays as it is when its last client leaves (the window manager may not
  # have connected yet when a poll of xprop disconnects), rather than refusing clients meanwhile.
  exec xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 $5x24 -nolisten tcp -noreset" \
    bash "$0" "$@"
fi

program=$1 geometry_tool=$2 x_client=$3 wm=$4 screen=$5 case_name=$6
screen_width=${screen%x*} screen_height=${screen#*x}
geometry=$("$geometry_tool") || { echo "FAIL: $geometry_tool"; exit 1; }
read -r window_width window_height < <(awk '$1 == "window" {print $2, $3}' <<<"$geometry")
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
  [ -z "${ORVANE_FAILSHOT:-}" ] || import -window root "$ORVANE_FAILSHOT"
  exit 1
}

# Polls a command every 0.1 s, at most $1 times, until it succeeds.
poll() {
  local times=$1
  shift
  for _ in $(seq "$times"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# Up to about 10 s, for slow machines and sanitizer builds.
wait_until() { poll 100 "$@"; }
# Up to a minute, for what waits on a handler that lists or sorts a large tree.
wait_long() { poll 600 "$@"; }

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

start_wm() {
  [ "$wm" = none ] && return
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
  "$x_client" wm-sync >/dev/null || fail "$wm answers no requests: $(cat "$work/wm.log")"
}

# Waits until the program has handled every event that reached it before, and the window manager
# every request that came of them: a round trip through the window manager, two through the
# program's event queue (the first reply can come before the input read with it is delivered to
# the widgets; the second comes from a later pass of the loop), and the window manager again.
settle() {
  if [ "$wm" != none ]; then "$x_client" wm-sync >/dev/null || fail "no answer from $wm"; fi
  "$x_client" ping "$wid" >/dev/null || fail "the program did not answer a ping"
  "$x_client" ping "$wid" >/dev/null || fail "the program did not answer a ping"
  if [ "$wm" != none ]; then "$x_client" wm-sync >/dev/null || fail "no answer from $wm"; fi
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

expected_outer="$(((screen_width - window_width) / 2)),$(((screen_height - window_height) / 2))"
expected_outer+=" ${window_width}x${window_height}"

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

# xdotool ends each command with a round trip, so the X server has moved the pointer before the
# click; "mousemove --sync" would wait for a motion that never comes when the pointer is there.
click_at() {
  xdotool mousemove "$1" "$2" click 1
}

# The frame's close box, at its place in the window manager's theme.
click_close_box() {
  local left top r t
  read -r left top _ <<<"${expected_outer/,/ }"
  read -r _ r t _ < <(frame_extents "$wid")
  click_at $((left + window_width - r - close_box_from_right)) $((top + t / 2 + close_box_down))
}

# Gives a dialog the keyboard: through the window manager when there is one.
focus_dialog() {
  if [ "$wm" = none ]; then
    xdotool windowfocus --sync "$1"
  else
    xdotool windowactivate --sync "$1"
  fi
}

# A control's rectangle in client coordinates, from the control table: left top width height.
control_rect() {
  awk -v name="$1" '$1 == "control" && $2 == name {print $3, $4, $5, $6}' <<<"$geometry"
}
control_centre() {
  local l t w h
  read -r l t w h < <(control_rect "$1")
  echo "$((l + w / 2)) $((t + h / 2))"
}
source_button=$(control_centre 原始目录按钮)
extract_button=$(control_centre 提取文件名按钮)
save_button=$(control_centre 保存到按钮)
start_button=$(control_centre 开始分类按钮)
# The check box's mark: a square at its left end, as tall as the box.
check_box_mark=$(read -r l t _ h < <(control_rect 选择框1); echo "$((l + h / 2)) $((t + h / 2))")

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
  settle
  outer_is_expected || fail "the outer rectangle moved on to $(outer_rect "$wid")"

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
  xdotool mousemove $((left + 200)) $((top + t / 2)) click --repeat 2 --delay 80 1
  settle
  outer_is_expected || fail "a double click on the caption bar made it $(outer_rect "$wid")"
  local right=$((left + window_width - 1)) bottom=$((top + window_height - 1))
  xdotool mousemove $right $bottom mousedown 1
  for step in 10 20 40 60; do
    xdotool mousemove $((right + step)) $((bottom + step))
  done
  xdotool mouseup 1
  settle
  outer_is_expected || fail "a drag of the corner made it $(outer_rect "$wid")"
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
  click_close_box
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
  settle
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
  local differing
  mark_changed() {
    import -window root -crop "$mark" +repage "$work/after.png"
    differing=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1)
    [ "${differing%% *}" -gt 10 ]
  }
  wait_until mark_changed ||
    fail "Space after coming back did not tick the check box ($differing pixels changed)"
  settle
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
    settle
  }

  click_at "$sx" "$sy"
  wait_until chooser_open || fail "the source button did not open the folder chooser"
  move_aside "$chooser"
  click_at "$sx" "$sy"
  click_at "$ex" "$ey"
  settle
  [ "$(count_windows "$chooser")" -eq 1 ] || fail "a click opened a second folder chooser"
  # Choose an empty folder: extracting its file names then says so in a message box.
  mkdir -p "$work/empty"
  xdotool windowactivate --sync "$dialog"
  xdotool type --delay 5 "$work/empty"
  xdotool key Return
  chooser_closed() { [ "$(count_windows "$chooser")" -eq 0 ]; }
  wait_until chooser_closed || fail "the folder chooser did not close"
  settle  # its loop may still take a click before the handler enables 提取文件名按钮

  click_at "$ex" "$ey"
  wait_until message_open || fail "extracting from an empty folder showed no message"
  move_aside "$message"
  click_at "$ex" "$ey"
  click_at "$sx" "$sy"
  settle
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

# The keyboard comes home after the folder chooser, however it was left: Esc, or Return with the
# file-name completion showing (a sibling folder of the same beginning). Each round starts with
# Space, which opens the chooser again only if 原始目录按钮 has the keyboard once more.
case_dialog_focus() {
  start_wm
  start_program
  wait_until framed || fail "not framed"
  mkdir -p "$work/s" "$work/s2"
  local chooser='^选择您要处理文件的目录$' i way=start
  chooser_open() { [ "$(count_windows "$chooser")" -ge 1 ]; }
  chooser_closed() { ! chooser_open; }
  main_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$wid" ]; }
  wait_until main_active || fail "the main window is not active at the start"
  for i in $(seq 8); do
    xdotool key space
    wait_until chooser_open || fail "round $i: Space did not open the chooser (after $way)"
    focus_dialog "$(xdotool search --onlyvisible --name "$chooser" | head -n 1)"
    if (( i % 2 )); then
      way=Esc
      xdotool key Escape
    else
      way="Return with the completion showing"
      xdotool type --delay 40 "$work/s"
      xdotool key Return
    fi
    wait_until chooser_closed || fail "round $i: the chooser did not close ($way)"
    wait_until main_active || fail "round $i: the main window is not active after $way"
    settle  # the program has handled what came with the chooser's closing
  done
}

# The titles of the two folder choosers.
choosers='^(选择您要处理文件的目录|请选择您要分类保存的目的文件夹)$'

# Chooses FOLDER in the folder chooser that a click on BUTTON (a control's name) opens: the chooser
# opens with its file-name field focused.
choose_folder() {
  chooser_open() { [ "$(count_windows "$choosers")" -ge 1 ]; }
  click_at $(client_point $(control_centre "$1"))
  wait_long chooser_open || fail "$1 did not open the folder chooser"
  focus_dialog "$(xdotool search --onlyvisible --name "$choosers" | head -n 1)"
  xdotool type --delay 5 "$2"
  xdotool key Return
  chooser_closed() { ! chooser_open; }
  wait_until chooser_closed || fail "the folder chooser did not close"
  # Its loop may still take a click before the handler enables the next button.
  settle
}

files_in() { find "$1" -type f | wc -l; }

# A long run as the window manager and the user see it. All through the run the program answers
# _NET_WM_PING within a second. Esc, a click on 原始目录按钮 and a request to close, sent while it
# runs, wait until it has ended: every file arrives, the closing message shows over the main
# window, no folder chooser opens, and once the message is closed the close request is carried out
# and the program ends with 0. Under a window manager the close box asks, and the window manager
# pings as well.
case_busy_run() {
  start_wm
  start_program
  if [ "$wm" != none ]; then wait_until framed || fail "not framed"; fi
  expect_outer_rect
  local total=${ORVANE_BUSY_FILES:-20000} d
  mkdir -p "$work/src" "$work/dst"
  for d in $(seq -w $((total / 200))); do
    mkdir "$work/src/$d"
    (cd "$work/src/$d" && touch $(seq -f "f%03g.txt" 200))
  done
  choose_folder 原始目录按钮 "$work/src"
  # A click on 保存到按钮 that comes while the scan still runs waits for it, and then finds the
  # button enabled.
  click_at $(client_point $extract_button)
  choose_folder 保存到按钮 "$work/dst"
  click_at $(client_point $start_button)
  local started=$SECONDS
  run_going() { [ "$(files_in "$work/dst")" -gt 0 ]; }
  wait_long run_going || fail "the run did not start"

  local pings=0 worst=0 ms arrived_before='' message='^信息：$' out
  while [ "$(count_windows "$message")" -eq 0 ]; do
    out=$("$x_client" ping "$wid" 1000) || fail "no ping reply within 1 s during the run: $out"
    ms=${out#reply_ms=}
    pings=$((pings + 1))
    (( ${ms%.*} >= ${worst%.*} )) && worst=$ms
    if [ $pings -eq 3 ]; then
      arrived_before=$(files_in "$work/dst")
      xdotool key Escape
      click_at $(client_point $source_button)
      if [ "$wm" = none ]; then
        "$x_client" close "$wid"
      else
        click_close_box
      fi
    fi
    (( SECONDS - started < 120 )) || fail "the run did not end within 120 s"
  done
  [ -n "$arrived_before" ] || fail "the run ended before Esc, a click and a close were sent"
  [ "$arrived_before" -lt "$total" ] || fail "all files had arrived before Esc, a click and a close"
  local arrived
  arrived=$(files_in "$work/dst")
  [ "$arrived" -eq "$total" ] || fail "$arrived of $total files arrived"
  [ "$(count_windows '^OrvaneV1\.0')" -eq 1 ] || fail "the main window closed during the run"
  [ "$(count_windows "$choosers")" -eq 0 ] ||
    fail "the click during the run opened the folder chooser"
  echo "run of $total files in about $((SECONDS - started)) s: $pings pings answered, the slowest" \
    "in $worst ms; Esc, a click and a close sent at $arrived_before files"
  program_ended && fail "the program ended with the closing message"
  focus_dialog "$(xdotool search --onlyvisible --name "$message" | head -n 1)"
  xdotool key Return
  program_ends_with_0
}

# Where the close box sits in each window manager's default theme: its centre's distance from the
# inner edge of the right border, and from the middle of the top of the frame.
case "$wm" in
  openbox) close_box_from_right=10 close_box_down=0 ;;
  xfwm4) close_box_from_right=12 close_box_down=0 ;;
  none) ;;
  *) fail "no place known for the close box of $wm" ;;
esac

declare -F "case_$case_name" >/dev/null || fail "no such case"
"case_$case_name"
echo "ok ($wm, $screen, $case_name)"
