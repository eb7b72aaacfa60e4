#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the real window under Xvfb, after choosing a small sample
# folder in the folder chooser and extracting its file names. With a window manager as third
# argument (openbox), the window is framed: docs/screenshot-linux-framed.png.
#
#   scripts/screenshot.sh [PROGRAM] [OUTPUT] [WINDOW-MANAGER]
#
# The window's size and the controls' places come from orvane_control_geometry, and the waits
# from orvane_x_client (a ping answered once the program has handled what came before), both in
# the build folder ORVANE_BUILD (build/default). The environment reaches the program: with
# QT_SCALE_FACTOR (1.5, 2) on a screen of ORVANE_SCREEN pixels (800x600), the shot shows the
# window scaled; with LANG, the desktop's language.
set -eu
cd "$(dirname "$0")/.."
build=${ORVANE_BUILD:-build/default}
program=${1:-$build/orvane}
wm=${3:-}
default_out=docs/screenshot-linux.png
[ -n "$wm" ] && default_out=docs/screenshot-linux-framed.png
out=${2:-$default_out}
export ORVANE_GEOMETRY=$build/tests/orvane_control_geometry ORVANE_X_CLIENT=$build/tests/orvane_x_client
for tool in "$program" "$ORVANE_GEOMETRY" "$ORVANE_X_CLIENT"; do
  [ -x "$tool" ] || { echo "$tool is missing: build first (cmake --build --preset default)"; exit 1; }
done
sample=/tmp/orvane-demo/下载
rm -rf /tmp/orvane-demo
trap 'rm -rf /tmp/orvane-demo' EXIT
mkdir -p "$sample/照片/2024" "$sample/文档" "$sample/music"
for f in 照片/2024/海边.JPG 照片/2024/生日.jpg 文档/报告.docx 文档/预算.xlsx music/song.mp3 README notes.txt archive.tar.gz; do
  echo sample > "$sample/$f"
done
mkdir -p "$(dirname "$out")"
xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 ${ORVANE_SCREEN:-800x600}x24 -noreset" bash -c '
  set -eu
  program=$1 sample=$2 out=$3 wm=$4
  fail() { echo "screenshot: $*" >&2; exit 1; }
  wait_until() {
    for _ in $(seq 100); do "$@" && return 0; sleep 0.1; done
    return 1
  }
  if [ -n "$wm" ]; then
    "$wm" >/dev/null 2>&1 & wm_pid=$!
    wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
    wait_until wm_running || fail "$wm did not start"
    "$ORVANE_X_CLIENT" wm-sync >/dev/null || fail "$wm answers no requests"
  fi
  "$program" & pid=$!
  find_window() { wid=$(xdotool search --onlyvisible --name "^OrvaneV1\.0" 2>/dev/null | head -n 1); [ -n "$wid" ]; }
  wait_until find_window || fail "no window appeared"
  framed() { [ -n "$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | grep " = ")" ]; }
  [ -z "$wm" ] || wait_until framed || fail "the window manager did not frame the window"
  # Everything the program and the window manager had to do before is done.
  settle() {
    [ -z "$wm" ] || "$ORVANE_X_CLIENT" wm-sync >/dev/null
    "$ORVANE_X_CLIENT" ping "$wid" >/dev/null && "$ORVANE_X_CLIENT" ping "$wid" >/dev/null
  }
  settle || fail "the program does not answer"

  geometry=$("$ORVANE_GEOMETRY")
  scale=${QT_SCALE_FACTOR:-1}
  # The centre of a control on the screen, in device pixels.
  control_centre() {
    local x y
    read -r x y < <(xwininfo -id "$wid" |
      awk "/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4} END {print x, y}")
    awk -v name="$1" -v x="$x" -v y="$y" -v s="$scale" \
      "\$1 == \"control\" && \$2 == name {printf \"%d %d\\n\", x + (\$3 + \$5 / 2) * s, y + (\$4 + \$6 / 2) * s}" \
      <<<"$geometry"
  }
  chooser_open() { [ -n "$(xdotool search --onlyvisible --name "^选择您要处理文件的目录$" 2>/dev/null)" ]; }
  chooser_closed() { ! chooser_open; }

  # Choose the sample folder: the chooser opens with its file-name field focused.
  xdotool mousemove $(control_centre 原始目录按钮) click 1
  wait_until chooser_open || fail "the folder chooser did not open"
  settle
  # xdotool types the Chinese characters through a key it binds for each and unbinds after it;
  # the pause lets the program read the binding first.
  xdotool type --delay 40 "$sample"
  xdotool key Return
  wait_until chooser_closed || fail "the folder chooser did not close"
  settle
  xdotool mousemove $(control_centre 提取文件名按钮) click 1
  settle
  # The outer rectangle: the client area and the frame around it.
  read -r x y w h < <(xwininfo -id "$wid" | awk "/Absolute upper-left X/ {x=\$4}
    /Absolute upper-left Y/ {y=\$4} /^  Width:/ {w=\$2} /^  Height:/ {h=\$2} END {print x, y, w, h}")
  l=0 r=0 t=0 b=0
  extents=$(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n "s/.* = //p" | tr -d ,)
  [ -z "$extents" ] || read -r l r t b <<<"$extents"
  import -window root -crop "$((w + l + r))x$((h + t + b))+$((x - l))+$((y - t))" +repage "$out"
  kill $pid
  [ -z "$wm" ] || kill $wm_pid
' shot "$program" "$sample" "$out" "$wm"
echo "wrote $out"
