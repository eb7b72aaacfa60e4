#!/usr/bin/env bash
# The real program in a Wayland session, under a compositor started here headless: natively (Qt's
# Wayland platform, qt6-wayland) or through the compositor's XWayland. Checked from outside: the
# protocol as the program speaks it (WAYLAND_DEBUG), what the compositor says of the window
# (weston's scene graph, sway's tree), the screen (weston-screenshooter, grim), the keyboard
# (wtype, through sway's virtual keyboard), the compositor's close request (swaymsg kill) and, on
# XWayland, what a window manager sends (orvane_x_client: pings).
#
#   wayland_test.sh PROGRAM MAXIMISE-CLIENT X-CLIENT COMPOSITOR CASE
#
# COMPOSITOR is weston, mutter or sway (native), weston-x11 (weston on its X11 backend in an Xvfb
# of its own, for its input; the program native), or weston-xwayland, mutter-xwayland or
# sway-xwayland (the program on the compositor's XWayland, as without qt6-wayland). CASE is one
# of the functions case_* below. MAXIMISE-CLIENT is orvane_maximise_client. Compositors that
# refuse to run as root (sway, mutter) run as nobody when the tests run as root; the program runs
# as the user running the tests. With ORVANE_WAYLAND_SHOTS=FOLDER the screenshots are kept there
# as wayland-COMPOSITOR[-message].png. Every wait is bounded and polls for an event.
set -u
[ $# -eq 5 ] || { echo "usage: $0 PROGRAM MAXIMISE-CLIENT X-CLIENT COMPOSITOR CASE"; exit 2; }
program=$1 maximise_client=$2 x_client=$3 compositor=$4 case_name=$5
kind=${compositor%-xwayland}
via=native
[ "$kind" != "$compositor" ] && via=xwayland
screen_width=1024 screen_height=768
width=560 height=437

case "$kind" in
  weston) tools=(weston weston-debug weston-screenshooter) ;;
  weston-x11) tools=(weston weston-debug Xvfb xdotool) ;;
  sway) tools=(sway swaymsg grim wtype python3) ;;
  mutter) tools=(mutter dbus-daemon) ;;
  *) echo "no such compositor: $compositor"; exit 2 ;;
esac
[ $via = xwayland ] && tools+=(Xwayland xdotool xprop xwininfo)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
run=$work/run
mkdir -p "$run" "$work/home" "$work/shots"
as_compositor=()
if [ "$(id -u)" -eq 0 ]; then
  # sway and mutter will not run as root (weston does); the program, as root, still reaches their
  # sockets.
  chown nobody:nogroup "$run" "$work/home" "$work/shots"
  as_compositor=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # XWayland's sockets; a fresh machine may not have the folder yet.
  [ -d /tmp/.X11-unix ] || mkdir -m 1777 /tmp/.X11-unix
fi
chmod 700 "$run"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($compositor, $case_name): $*"
  if [ -f "$work/compositor.log" ]; then
    echo "--- compositor log (end)"
    tail -n 15 "$work/compositor.log"
  fi
  if [ -f "$work/program.log" ]; then
    echo "--- program (end)"
    grep -v '^\[' "$work/program.log" | tail -n 15
  fi
  exit 1
}

poll() {
  local times=$1
  shift
  for _ in $(seq "$times"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
wait_until() { poll 150 "$@"; }
wait_long() { poll 600 "$@"; }

# --- the compositor -------------------------------------------------------------------------------

session_env=(env -i "PATH=$PATH" "HOME=$work/home" "XDG_RUNTIME_DIR=$run" LANG=C.UTF-8)
socket=orvane-wayland
x_display= x_authority=

socket_up() { [ -S "$run/$socket" ]; }

start_weston() {
  local args=(--backend=headless-backend.so --use-pixman "--width=$screen_width"
    "--height=$screen_height" "--socket=$socket" --idle-time=0 --debug)
  [ $via = xwayland ] && args+=(--xwayland)
  # No fading: a screenshot shows the windows as they are.
  printf '[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n%s\n' \
    'focus-animation=none' >"$work/weston.ini"
  chmod 644 "$work/weston.ini"
  args+=("--config=$work/weston.ini")
  "${session_env[@]}" weston "${args[@]}" >"$work/compositor.log" 2>&1 &
  pids+=($!)
  wait_until socket_up || fail "weston did not start"
}

# weston with a pointer and a keyboard: on its X11 backend, in an Xvfb of its own, which xdotool
# drives (weston's headless backend has no input at all). The program is still a native Wayland
# client of weston's.
start_weston-x11() {
  local number
  # Larger than weston's window, so that the pointer can come into it from outside: weston takes
  # up the pointer when it enters its window.
  Xvfb -displayfd 1 -screen 0 "$((screen_width + 100))x$((screen_height + 100))x24" \
    -nolisten tcp >"$work/xvfb.display" 2>"$work/xvfb.log" &
  pids+=($!)
  read_display() { number=$(head -n 1 "$work/xvfb.display" 2>/dev/null); [ -n "$number" ]; }
  wait_until read_display || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  nested_display=:$number
  printf '[shell]\nstartup-animation=none\nanimation=none\nclose-animation=none\n%s\n' \
    'focus-animation=none' >"$work/weston.ini"
  "${session_env[@]}" "DISPLAY=$nested_display" weston --backend=x11-backend.so --use-pixman \
    "--width=$screen_width" "--height=$screen_height" "--socket=$socket" --idle-time=0 \
    --debug "--config=$work/weston.ini" >"$work/compositor.log" 2>&1 &
  pids+=($!)
  wait_until socket_up || fail "weston did not start"
}

start_sway() {
  local xwayland=disable
  [ $via = xwayland ] && xwayland=enable
  # The X display sway gives its XWayland is known to the programs it starts.
  printf 'output HEADLESS-1 resolution %dx%d\nxwayland %s\nexec echo $DISPLAY >%s\n' \
    "$screen_width" "$screen_height" "$xwayland" "$work/shots/display" >"$work/sway.conf"
  # The tiled case: sway tiles the window whatever it asks.
  [ "$case_name" = tiled ] && echo 'for_window [title="^OrvaneV1"] floating disable' \
    >>"$work/sway.conf"
  chmod 644 "$work/sway.conf"
  "${as_compositor[@]}" "${session_env[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >"$work/compositor.log" 2>&1 &
  pids+=($!)
  sway_socket() {
    socket=$(cd "$run" && ls wayland-* 2>/dev/null | grep -v lock | head -n 1)
    SWAYSOCK=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    [ -n "$socket" ] && [ -n "$SWAYSOCK" ]
  }
  wait_until sway_socket || fail "sway did not start"
  export SWAYSOCK
  sway_answers() { swaymsg -t get_version >/dev/null 2>&1; }
  wait_until sway_answers || fail "sway does not answer"
}

start_mutter() {
  local x11=--no-x11 bus
  [ $via = xwayland ] && x11=
  # A session bus of its own, which mutter wants; both are ended with the test.
  bus=$("${as_compositor[@]}" "${session_env[@]}" dbus-daemon --session --fork \
    --print-address=1 --print-pid=1) || fail "no session bus for mutter"
  pids+=("$(sed -n 2p <<<"$bus")")
  "${as_compositor[@]}" "${session_env[@]}" "DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$bus")" \
    mutter --headless --wayland $x11 --virtual-monitor "${screen_width}x$screen_height" \
    "--wayland-display=$socket" >"$work/compositor.log" 2>&1 &
  pids+=($!)
  wait_until socket_up || fail "mutter did not start"
}

start_compositor() {
  "start_$kind"
  echo "$compositor up ($socket)"
}

# The X display of the compositor's XWayland: weston starts it at once and says which; sway
# starts it on its own and exports DISPLAY only to the programs it starts.
find_x_display() {
  case "$kind" in
    weston) x_display=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' \
      "$work/compositor.log" | head -n 1) ;;
    mutter) x_display=:$(sed -n 's/.*Using public X11 display :\([0-9]*\).*/\1/p' \
      "$work/compositor.log" | head -n 1)
      [ "$x_display" != : ] || x_display=
      # mutter's XWayland lets in whoever has the cookie it writes.
      x_authority=$(ls "$run"/.mutter-Xwaylandauth.* 2>/dev/null | head -n 1)
      [ -n "$x_authority" ] || x_display= ;;
    sway) x_display=$(cat "$work/shots/display" 2>/dev/null) ;;
  esac
  [ -n "$x_display" ]
}

# --- the program ----------------------------------------------------------------------------------

program_env() {
  if [ $via = native ]; then
    echo env -u DISPLAY -u QT_QPA_PLATFORM "WAYLAND_DISPLAY=$socket" "XDG_RUNTIME_DIR=$run" \
      XDG_SESSION_TYPE=wayland WAYLAND_DEBUG=1 "HOME=$work/home"
  else
    echo env "DISPLAY=$x_display" "WAYLAND_DISPLAY=$socket" "XDG_RUNTIME_DIR=$run" \
      XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=xcb "HOME=$work/home" \
      ${x_authority:+"XAUTHORITY=$x_authority"}
  fi
}

start_program() {
  if [ $via = xwayland ]; then
    wait_until find_x_display || fail "no XWayland display"
    # An XWayland of another user's lets in only that user until told otherwise.
    if [ ${#as_compositor[@]} -gt 0 ] && [ "$kind" = sway ]; then
      "${as_compositor[@]}" env "DISPLAY=$x_display" xhost "+si:localuser:$(id -un)" >/dev/null ||
        fail "xhost"
    fi
  fi
  $(program_env) "$program" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=($program_pid)
  wait_until window_shown || fail "no window appeared"
}

program_ended() { ! kill -0 "$program_pid" 2>/dev/null; }
program_ends_with_0() {
  wait_until program_ended || fail "the program is still running"
  wait "$program_pid"
  local code=$?
  [ "$code" -eq 0 ] || fail "exit code $code, expected 0"
}

# Shown: natively, once the program has answered the compositor's first configure and committed
# after it; on XWayland, once its X window is mapped.
window_shown() {
  if [ $via = native ]; then
    grep -q 'ack_configure' "$work/program.log" &&
      sed -n '/ack_configure/,$p' "$work/program.log" | grep -q 'wl_surface@[0-9]*\.commit'
  else
    wid=$(on_x xdotool search --onlyvisible --name '^OrvaneV1\.0' 2>/dev/null |
      head -n 1)
    [ -n "$wid" ]
  fi
}

# A command as an X client of the compositor's XWayland.
on_x() { DISPLAY=$x_display XAUTHORITY=${x_authority:-} "$@"; }

# What the program asked of the compositor, from its WAYLAND_DEBUG log: "REQUEST ARGUMENTS" lines.
requests() {
  sed -n "s/.* -> [a-z_0-9]*@[0-9]*\.\($1\)(\(.*\))$/\1 \2/p" "$work/program.log"
}

# --- what the compositor says ---------------------------------------------------------------------

# weston: "left top right bottom" of the program's top-level window in the scene graph (with the
# frame weston draws around an X window).
weston_view() {
  "${session_env[@]}" WAYLAND_DISPLAY=$socket timeout 5 weston-debug scene-graph 2>/dev/null |
    awk 'index($0, "top-level window") && index($0, "OrvaneV1.0") {found=1; next}
      found && /position:/ {gsub(/[(),>-]/, " "); print $2, $3, $4, $5; exit}'
}

# sway: the program's window as a line of key=value pairs.
sway_window() {
  swaymsg -t get_tree | python3 -c '
import json, sys
def walk(node, floating=False):
    if (node.get("name") or "").startswith(sys.argv[1]):
        r, w, d = node["rect"], node["window_rect"], node["deco_rect"]
        print("type=%s border=%s shell=%s outer=%dx%d at=%d,%d window=%dx%d inner_at=%d,%d"
              " title_bar=%d" % (node["type"], node["border"], node.get("shell"), r["width"],
                                 r["height"], r["x"], r["y"], w["width"], w["height"],
                                 r["x"] + w["x"], r["y"] + w["y"], d["height"]))
        sys.exit(0)
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        walk(child)
walk(json.load(sys.stdin))' "$1"
}
sway_field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2"; }

# A screenshot into FILE.
screenshot() {
  case "$kind" in
    weston)
      rm -f "$work/shots"/wayland-screenshot-*.png
      (cd "$work/shots" && "${session_env[@]}" WAYLAND_DISPLAY=$socket weston-screenshooter \
        >/dev/null 2>&1)
      mv "$work/shots"/wayland-screenshot-*.png "$1" 2>/dev/null ;;
    sway) "${session_env[@]}" WAYLAND_DISPLAY=$socket grim "$1" ;;
    *) return 1 ;;
  esac
}
# Keeps FILE as wayland-COMPOSITOR[-SUFFIX].png where ORVANE_WAYLAND_SHOTS says.
keep_screenshot() {
  [ -n "${ORVANE_WAYLAND_SHOTS:-}" ] || return 0
  mkdir -p "$ORVANE_WAYLAND_SHOTS"
  cp "$1" "$ORVANE_WAYLAND_SHOTS/wayland-$compositor${2:+-$2}.png"
}
# The colour "R,G,B" of the pixel at X Y of an image.
pixel() {
  local p="p{$2,$3}"
  convert "$1" -format "%[fx:int(255*$p.r)],%[fx:int(255*$p.g)],%[fx:int(255*$p.b)]" info:
}
# How much the grey of a part (WxH+X+Y) of an image varies: 0 for one flat colour.
spread() {
  convert "$1" -crop "$2" +repage -colorspace gray -format '%[fx:standard_deviation]' info:
}
# The window's own caption begins at its left edge with the classic title bar's colour: blue
# when active, grey when not.
is_own_caption_colour() { [ "$1" = "10,36,106" ] || [ "$1" = "128,128,128" ]; }

# --- cases ----------------------------------------------------------------------------------------

# The window's size, frame and decorations.
case_frame() {
  start_compositor
  start_program
  local shot=$work/frame.png
  if [ $via = native ]; then
    # What the program tells the compositor: its window geometry is always the whole window,
    # 560 x 437 (Qt's own title bar would make it 566 x 470); its smallest size is that.
    local geometries
    geometries=$(requests set_window_geometry | sort -u)
    [ "$geometries" = "set_window_geometry 0, 0, $width, $height" ] ||
      fail "window geometries asked: $geometries"
    requests set_min_size | grep -qx "set_min_size $width, $height" ||
      fail "smallest size: $(requests set_min_size)"
    case "$kind" in
      sway)
        # sway decorates: the program asks for the compositor's frame, gets it, and keeps its
        # fixed size, on which sway floats the window.
        grep -q 'zxdg_toplevel_decoration_v1@[0-9]*\.configure(2)' "$work/program.log" ||
          fail "sway did not take the frame upon itself"
        requests set_max_size | grep -qx "set_max_size $width, $height" ||
          fail "largest size: $(requests set_max_size)"
        local view
        view=$(sway_window OrvaneV1.0)
        echo "sway: $view"
        [ "$(sway_field type "$view")" = floating_con ] || fail "not floating: $view"
        [ "$(sway_field window "$view")" = "${width}x$height" ] || fail "window size: $view"
        [ "$(sway_field border "$view")" = normal ] || fail "no title bar of sway's: $view"
        screenshot "$shot" || fail "no screenshot"
        local x y colour
        IFS=, read -r x y <<<"$(sway_field inner_at "$view")"
        colour=$(pixel "$shot" $((x + 1)) $((y + 1)))
        is_own_caption_colour "$colour" && fail "a caption of the window's own under sway's"
        ;;
      weston | mutter)
        # No frame from the compositor: the window draws its caption within its size.
        grep -q 'get_toplevel_decoration' "$work/program.log" &&
          fail "asked $kind for a frame it does not offer"
        if [ "$kind" = weston ]; then
          local left top right bottom colour
          read -r left top right bottom <<<"$(weston_view)"
          echo "weston: the window stands at $left,$top, $((right - left)) x $((bottom - top))"
          [ "$((right - left))x$((bottom - top))" = "${width}x$height" ] ||
            fail "weston shows it $((right - left)) x $((bottom - top))"
          screenshot "$shot" || fail "no screenshot"
          keep_screenshot "$shot"
          colour=$(pixel "$shot" $((left + 1)) $((top + 1)))
          is_own_caption_colour "$colour" || fail "no caption at the window's top ($colour)"
          # The caption's right end holds the close box and nothing left of it: a box with a
          # cross where the close box stands, only the caption's gradient where a maximise and a
          # minimise box would stand (as in Qt's own title bar).
          local close_box beside
          close_box=$(spread "$shot" 16x14+$((right - 20))+$((top + 5)))
          beside=$(spread "$shot" 40x14+$((right - 64))+$((top + 5)))
          echo "caption: close box $close_box, beside it $beside (standard deviation of grey)"
          awk -v s="$close_box" 'BEGIN {exit !(s > 0.1)}' || fail "no close box ($close_box)"
          awk -v s="$beside" 'BEGIN {exit !(s < 0.03)}' || fail "more boxes beside ($beside)"
        else
          echo "mutter: no screenshot tool for mutter alone (its screenshots are gnome-shell's);" \
            "checked through the protocol only"
        fi
        ;;
    esac
  else
    # Through XWayland, as under an X11 window manager: fixed-size hints, no minimise or maximise.
    local hints motif client
    hints=$(on_x xprop -id "$wid" WM_NORMAL_HINTS)
    client=$(on_x xwininfo -id "$wid" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2}
      END {print w "x" h}')
    grep -q "program specified minimum size: ${client/x/ by }" <<<"$hints" ||
      fail "minimum size: $hints"
    grep -q "program specified maximum size: ${client/x/ by }" <<<"$hints" ||
      fail "maximum size: $hints"
    motif=$(on_x xprop -id "$wid" _MOTIF_WM_HINTS | sed -n 's/.* = //p' | tr -d ' ')
    local flags functions decorations
    IFS=, read -r flags functions decorations _ <<<"$motif"
    ((flags & 2)) && ((decorations & 0x61)) && fail "motif decorations offer more: $motif"
    ((flags & 1)) && ((functions & 0x19)) && fail "motif functions offer more: $motif"
    echo "XWayland: client area $client, motif hints $motif"
    # Where the compositor says how large its frame is (mutter does), the frame is within the
    # window's 560 x 437, as under X11.
    local extents l r t b
    extents=$(on_x xprop -id "$wid" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    if [ -n "$extents" ]; then
      IFS=, read -r l r t b <<<"$extents"
      fitted() {
        client=$(on_x xwininfo -id "$wid" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2}
          END {print w "x" h}')
        [ "$client" = "$((width - l - r))x$((height - t - b))" ]
      }
      wait_until fitted || fail "frame $extents around a client area of $client"
      echo "frame $extents: outer $((${client%x*} + l + r)) x $((${client#*x} + t + b))"
    fi
    case "$kind" in
      mutter) ;;
      weston)
        local left top right bottom
        read -r left top right bottom <<<"$(weston_view)"
        echo "weston: the framed window stands at $left,$top, $((right - left)) x $((bottom - top))"
        screenshot "$shot" || fail "no screenshot" ;;
      sway)
        local view
        view=$(sway_window OrvaneV1.0)
        echo "sway: $view"
        # Tiled or floating is sway's choice; the content stays laid out at the window's size,
        # at its top left.
        [ "$client" = "$(sway_field window "$view")" ] || fail "client $client, sway $view"
        screenshot "$shot" || fail "no screenshot" ;;
    esac
  fi
  [ -f "$shot" ] && keep_screenshot "$shot"
  echo "ok ($compositor, frame)"
}

# Tiled through XWayland (sway told to tile it): the window is as large as its tile, and its
# controls stay where they are at 560 x 437, from its top left; the rest is the window's face.
case_tiled() {
  [ "$kind" = sway ] && [ $via = xwayland ] || fail "sway through XWayland only"
  [ -n "${ORVANE_GEOMETRY:-}" ] || fail "ORVANE_GEOMETRY (orvane_control_geometry) is not set"
  start_compositor
  start_program
  local view x y w h l t cw ch shot=$work/tiled.png inside beyond
  tiled() {
    view=$(sway_window OrvaneV1.0)
    [ "$(sway_field type "$view")" = con ] &&
      [ "$(sway_field window "$view")" != "${width}x$height" ]
  }
  wait_until tiled || fail "not tiled: $view"
  echo "sway: $view"
  IFS=, read -r x y <<<"$(sway_field inner_at "$view")"
  IFS=x read -r w h <<<"$(sway_field window "$view")"
  read -r l t cw ch < <("$ORVANE_GEOMETRY" |
    awk '$1 == "control" && $2 == "列表框1" {print $3, $4, $5, $6}')
  wait_until screenshot "$shot" || fail "no screenshot"
  keep_screenshot "$shot" tiled
  # The list box: white inside, the window's face just right of it and below the controls.
  inside=$(pixel "$shot" $((x + l + cw / 2)) $((y + t + ch / 2)))
  beyond=$(pixel "$shot" $((x + l + cw + 30)) $((y + t + ch / 2)))
  [ "$inside" = 255,255,255 ] || fail "no list box at its place ($inside)"
  [ "$beyond" != 255,255,255 ] || fail "the list box grew with the tile ($w x $h)"
  echo "tile $w x $h: the list box stays at $l,$t, $cw x $ch"
  echo "ok ($compositor, tiled)"
}

# A request to maximise: natively the real window asks as a title bar's maximise box asks; it is
# neither maximised nor resized after it, and the compositor did not end its connection.
case_maximise() {
  start_compositor
  if [ $via = xwayland ]; then
    maximise_through_xwayland
    return
  fi
  local out code
  out=$($(program_env) timeout 30 "$maximise_client" 2>"$work/program.log")
  code=$?
  grep -q 'error' "$work/program.log" &&
    fail "$(grep -m 3 'error' "$work/program.log")"
  [ $code -eq 0 ] || fail "exit code $code: $out"
  echo "$out" | tail -n 1
  # The compositor's answers, and the program's: where one configured another size (the
  # maximised one), the program asked to leave that state, and its window geometry is its own
  # size again.
  local sizes others
  sizes=$(sed -n 's/.*xdg_toplevel@[0-9]*\.configure(\([0-9]*, [0-9]*\),.*/\1/p' \
    "$work/program.log" | tr '\n' ' ')
  others=$(tr ' ' '\n' <<<"${sizes//, /x}" | grep -v "^\(0x0\|${width}x$height\|\)$" | sort -u)
  echo "sizes $kind configured: $sizes"
  if [ -n "$others" ]; then
    grep -q 'unset_maximized' "$work/program.log" || fail "the window stayed at $others"
  fi
  [ "$(requests set_window_geometry | tail -n 1)" = "set_window_geometry 0, 0, $width, $height" ] ||
    fail "the window geometry ends at $(requests set_window_geometry | tail -n 1)"
  echo "ok ($compositor, maximise)"
}

# Through XWayland the request comes as from a pager or a title bar (_NET_WM_STATE): the window
# keeps its size and is not maximised, once the program and the compositor have answered.
maximise_through_xwayland() {
  start_program
  client_size() {
    on_x xwininfo -id "$wid" | awk '/^  Width:/ {w=$2} /^  Height:/ {h=$2} END {print w "x" h}'
  }
  local before after state
  before=$(client_size)
  on_x "$x_client" maximise "$wid" || fail "the request could not be sent"
  # Round trips through the program's queue, after the compositor's answer, if any, reached it.
  for _ in 1 2 3; do on_x "$x_client" ping "$wid" >/dev/null || fail "no ping reply"; done
  after=$(client_size)
  state=$(on_x xprop -id "$wid" _NET_WM_STATE)
  echo "client area $before before, $after after; $state"
  [ "$after" = "$before" ] || fail "the request made the window $after"
  grep -q MAXIMIZED <<<"$state" && fail "maximised: $state"
  echo "ok ($compositor, maximise)"
}

# Keys, through sway's virtual keyboard to the focused window. Each wtype makes a keyboard of its
# own with a keymap of its own, which the program first has to take up (wl_seat's capabilities,
# then get_keyboard): keys sent at once would go nowhere. Through XWayland a key is read by the
# keymap current when the program reads it, so keys that wait in the program's queue (during the
# scan) are sent by one wtype. Under weston on X11, the keys go through Xvfb (xdotool).
# press KEY... (space, Return, shift+Tab); type_text TEXT, then Return.
press() {
  if [ "$kind" = sway ]; then
    local args=() key
    for key in "$@"; do
      case "$key" in
        shift+*) args+=(-M shift -k "${key#shift+}" -m shift) ;;
        *) args+=(-k "$key") ;;
      esac
    done
    "${session_env[@]}" WAYLAND_DISPLAY=$socket wtype -s 300 "${args[@]}"
  else
    DISPLAY=$nested_display xdotool key --delay 50 "$@"
  fi
}
type_text() {
  if [ "$kind" = sway ]; then
    "${session_env[@]}" WAYLAND_DISPLAY=$socket wtype -s 300 "$1" -k Return
  else
    DISPLAY=$nested_display xdotool type --delay 5 "$1"
    DISPLAY=$nested_display xdotool key Return
  fi
}

# A window of the program's, by the start of its title, as the compositor has it.
has_window() {
  if [ "$kind" = sway ]; then
    [ -n "$(sway_window "$1")" ]
  else
    "${session_env[@]}" WAYLAND_DISPLAY=$socket timeout 5 weston-debug scene-graph 2>/dev/null |
      grep -q "top-level window '$1"
  fi
}

# Natively: the last keyboard focus the program was told of is its main window's surface (the first
# it made a window of).
keyboard_on_main() {
  local main last
  main=$(grep -m 1 -o 'get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@[0-9]*)' \
    "$work/program.log" | sed 's/.*wl_surface@\([0-9]*\))/\1/')
  last=$(grep -E 'wl_keyboard@[0-9]+\.(enter|leave)\(' "$work/program.log" | tail -n 1)
  [ -n "$main" ] && [[ $last == *".enter("*"wl_surface@$main,"* ]]
}

files_in() { find "$1" -type f | wc -l; }

# FOLDER chosen in the chooser titled TITLE, which is opening: its file-name field has the
# keyboard.
choose_folder() {
  chooser=$1
  wait_long has_window "$chooser" || fail "no folder chooser ($chooser)"
  type_text "$2"
  chooser_gone() { ! has_window "$chooser"; }
  wait_until chooser_gone || fail "the folder chooser did not close"
  # Under weston, the keys that follow wait until weston has given the main window the keyboard
  # again
  # (sway's keyboards come and go with each wtype).
  if [ "$kind" = weston-x11 ]; then
    wait_until keyboard_on_main || fail "the window did not get the keyboard"
  fi
  echo "chosen: $2"
}

# A long run, driven by the keyboard. A close request while it runs is held: the window stays,
# every file arrives, the closing message shows, and once it is read the program ends with 0.
# Under sway the compositor asks (swaymsg kill); under weston the window's own close box is
# clicked, and then its bare face again and again, on which weston pings the program: each ping is
# answered within a second. Through XWayland the test pings as a window manager does.
case_busy_run() {
  [ "$kind" = sway ] || [ "$kind" = weston-x11 ] || fail "driven under sway or weston-x11 only"
  start_compositor
  local total=${ORVANE_BUSY_FILES:-100000} d left top right bottom
  mkdir -p "$work/src" "$work/dst"
  for d in $(seq -w $((total / 200))); do
    mkdir "$work/src/$d"
    (cd "$work/src/$d" && touch $(seq -f "f%03g.txt" 200))
  done
  echo "$total files made"
  start_program
  local pid=$program_pid
  # The first focus is 原始目录按钮; backwards from it the tab order goes
  # 提取文件名按钮, 保存到按钮, 选择框1, 开始分类按钮. The keys after
  # 提取文件名按钮's wait for the scan.
  if [ "$kind" = weston-x11 ]; then
    read -r left top right bottom <<<"$(weston_view)"
    poll 5 pointer_reaches || fail "the pointer does not reach the window at first"
  fi
  press space
  choose_folder 选择您要处理文件的目录 "$work/src"
  press shift+Tab space shift+Tab space
  choose_folder 请选择您要分类保存的目的文件夹 "$work/dst"
  press shift+Tab shift+Tab space
  echo "folders chosen, list made, run started"
  local started=$SECONDS
  run_going() { [ "$(files_in "$work/dst")" -gt 0 ]; }
  wait_long run_going || fail "the run did not start"
  local arrived_before
  arrived_before=$(files_in "$work/dst")
  local pings=0 worst=0 ms out
  if [ $via = xwayland ]; then
    wid=$(on_x xdotool search --onlyvisible --name '^OrvaneV1\.0' | head -n 1)
  fi
  if [ "$kind" = sway ]; then
    swaymsg "[pid=$pid] kill" >/dev/null || fail "sway did not send the close request"
  else
    poll 5 pointer_reaches || fail "the pointer does not reach the window"
    DISPLAY=$nested_display xdotool mousemove $((right - 12)) $((top + 12)) click 1
  fi
  message_shown() { has_window '信息：'; }
  while ! message_shown; do
    has_window OrvaneV1.0 || fail "the window closed during the run"
    if [ $via = xwayland ]; then
      out=$(on_x "$x_client" ping "$wid" 1000) ||
        fail "no ping reply within 1 s during the run: $out"
      ms=${out#reply_ms=}
    elif [ "$kind" = weston-x11 ]; then
      ms=$(weston_ping_reply $left $top) || fail "no pong within 1 s during the run"
    else
      sleep 0.1
      continue
    fi
    pings=$((pings + 1))
    ((${ms%.*} >= ${worst%.*})) && worst=$ms
    ((SECONDS - started < 120)) || fail "the run did not end within 120 s"
  done
  [ "$arrived_before" -lt "$total" ] || fail "all files had arrived before the close request"
  local arrived
  arrived=$(files_in "$work/dst")
  [ "$arrived" -eq "$total" ] || fail "$arrived of $total files arrived"
  program_ended && fail "the program ended with the closing message"
  has_window OrvaneV1.0 || fail "the main window is gone under the closing message"
  screenshot "$work/message.png" && keep_screenshot "$work/message.png" message
  local summary="run of $total files in about $((SECONDS - started)) s; close requested at"
  summary+=" $arrived_before files"
  if [ "$kind" = sway ] && [ $via = native ]; then
    local sent answered
    sent=$(grep -c 'xdg_wm_base@[0-9]*\.ping(' "$work/program.log")
    answered=$(grep -c 'xdg_wm_base@[0-9]*\.pong(' "$work/program.log")
    [ "$answered" -eq "$sent" ] || fail "$sent pings, $answered answered"
    echo "$summary; sway pinged $sent times (as windows appeared), all answered"
  else
    [ "$pings" -gt 0 ] || fail "no ping during the run"
    echo "$summary; $pings pings answered during the run, the slowest in $worst ms"
  fi
  press Return
  program_ends_with_0
  echo "ok ($compositor, busy_run)"
}

# The pointer, from outside weston's window, clicks the desktop (which ends a grab the folder
# chooser's completion list may have left) and then the window at LEFT TOP (weston_view): weston
# pings the program on that click.
pointer_reaches() {
  DISPLAY=$nested_display xdotool mousemove $((screen_width + 50)) $((screen_height + 50))
  DISPLAY=$nested_display xdotool mousemove 5 $((screen_height - 5)) click 1
  weston_ping_reply "$left" "$top" >/dev/null
}

# Clicks the window's bare face near its bottom right corner (LEFT TOP as weston_view gives them),
# on which weston pings the program; prints how many milliseconds after the click the program's
# pong was written, or fails after a second. The click itself waits, as all input during a run.
weston_ping_reply() {
  local before start now
  before=$(grep -c 'xdg_wm_base@[0-9]*\.pong(' "$work/program.log")
  start=$(date +%s%N)
  DISPLAY=$nested_display xdotool mousemove $(($1 + width - 20)) $(($2 + height - 10)) click 1
  for _ in $(seq 200); do
    if [ "$(grep -c 'xdg_wm_base@[0-9]*\.pong(' "$work/program.log")" -gt "$before" ]; then
      now=$(date +%s%N)
      echo $(((now - start) / 1000000))
      return 0
    fi
    sleep 0.005
  done
  return 1
}

declare -F "case_$case_name" >/dev/null || fail "no such case"
"case_$case_name"
