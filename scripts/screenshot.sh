#!/usr/bin/env bash
# Takes docs/screenshot-linux.png: the real window under Xvfb, after choosing a small sample
# folder in the folder chooser and extracting its file names. With a window manager as third
# argument (openbox), the window is framed: docs/screenshot-linux-framed.png.
#
#   scripts/screenshot.sh [PROGRAM] [OUTPUT] [WINDOW-MANAGER]
set -eu
cd "$(dirname "$0")/.."
program=${1:-build/default/orvane}
wm=${3:-}
default_out=docs/screenshot-linux.png
[ -n "$wm" ] && default_out=docs/screenshot-linux-framed.png
out=${2:-$default_out}
sample=/tmp/orvane-demo/下载
rm -rf /tmp/orvane-demo
trap 'rm -rf /tmp/orvane-demo' EXIT
mkdir -p "$sample/照片/2024" "$sample/文档" "$sample/music"
for f in 照片/2024/海边.JPG 照片/2024/生日.jpg 文档/报告.docx 文档/预算.xlsx music/song.mp3 README notes.txt archive.tar.gz; do
  echo sample > "$sample/$f"
done
mkdir -p "$(dirname "$out")"
xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  set -eu
  if [ -n "$4" ]; then
    "$4" >/dev/null 2>&1 & wm_pid=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
      sleep 0.1
    done
  fi
  "$1" & pid=$!
  for _ in $(seq 100); do
    wid=$(xdotool search --name "^OrvaneV1\.0" 2>/dev/null | head -n 1) && [ -n "$wid" ] && break
    sleep 0.1
  done
  sleep 1
  # The client area: at (120,81) without a frame, inside the frame with one.
  read -r x y < <(xwininfo -id "$wid" |
    awk "/Absolute upper-left X/ {x=\$4} /Absolute upper-left Y/ {y=\$4} END {print x, y}")
  # Choose the sample folder: the chooser opens with its file-name field focused.
  xdotool mousemove $((x + 48)) $((y + 28)) click 1  # 选择原始目录
  sleep 1
  xdotool type --delay 5 "$2"
  xdotool key Return
  sleep 1
  xdotool mousemove $((x + 50)) $((y + 310)) click 1  # 提取文件名
  sleep 0.5
  import -window root -crop 560x437+120+81 +repage "$3"  # the outer rectangle
  kill $pid
  [ -z "$4" ] || kill $wm_pid
' shot "$program" "$sample" "$out" "$wm"
echo "wrote $out"
