#!/usr/bin/env bash
# The real window in a theme, photographed after a folder was chosen and listed
# (scripts/screenshot.sh), and its two kinds of label read from the picture: in the default light
# theme the path label's text is pure black (0,0,0) and the credit line's pure blue (0,0,255), as
# the control table says; in a dark theme each reads at least 4.5:1 against its background (WCAG).
#
#   theme_contrast_test.sh THEME BUILD-FOLDER [OUTPUT.png]
#
# THEME is light (no platform theme), qt6ct-dark (qt6ct with its "darker" colour scheme) or
# adwaita-dark (Qt's GTK 3 platform theme with GTK's Adwaita-dark). OUTPUT keeps the picture.
set -u
[ $# -ge 2 ] || { echo "usage: $0 light|qt6ct-dark|adwaita-dark BUILD-FOLDER [OUTPUT.png]"; exit 2; }
theme=$1 build=$(cd "$2" && pwd) keep=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
for tool in xvfb-run xdotool convert; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (bash scripts/deps.sh)"; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program reads the theme's settings from here, and from nowhere of the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORMTHEME QT_STYLE_OVERRIDE GTK_THEME
case "$theme" in
  light) ;;
  qt6ct-dark)
    [ -f /usr/share/qt6ct/colors/darker.conf ] || { echo "qt6ct is missing (bash scripts/deps.sh)"; exit 1; }
    mkdir -p "$XDG_CONFIG_HOME/qt6ct"
    printf '[Appearance]\ncolor_scheme_path=%s\ncustom_palette=true\n' \
      /usr/share/qt6ct/colors/darker.conf >"$XDG_CONFIG_HOME/qt6ct/qt6ct.conf"
    export QT_QPA_PLATFORMTHEME=qt6ct ;;
  adwaita-dark)
    [ -d /usr/share/themes/Adwaita-dark ] || [ -d /usr/share/themes/Adwaita ] ||
      { echo "GTK's Adwaita-dark is missing (bash scripts/deps.sh)"; exit 1; }
    export QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark ;;
  *) echo "no theme $theme"; exit 2 ;;
esac
shot=$work/shot.png
labels="标签1:000000 标签3:0000FF"
if [ "$theme" = adwaita-dark ]; then
  # Under GTK's platform theme the folder chooser is GTK's own, which scripts/screenshot.sh does
  # not drive: the window is taken as it starts, and the credit line read, the path label being
  # empty.
  labels="标签3:0000FF"
  xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 800x600x24" bash -c '
    "$1" >/dev/null 2>&1 & pid=$!
    for _ in $(seq 100); do
      wid=$(xdotool search --onlyvisible --name "^OrvaneV1\.0" 2>/dev/null | head -n 1)
      [ -n "$wid" ] && break
      sleep 0.1
    done
    [ -n "$wid" ] && "$3" ping "$wid" >/dev/null && "$3" ping "$wid" >/dev/null &&
      import -window "$wid" "$2"
    status=$?
    kill $pid
    exit $status' shot "$build/orvane" "$shot" "$build/tests/orvane_x_client" ||
    { echo "FAIL ($theme): no picture of the window"; exit 1; }
else
  ORVANE_BUILD=$build bash "$root/scripts/screenshot.sh" "$build/orvane" "$shot" >"$work/shot.log" 2>&1 ||
    { cat "$work/shot.log"; echo "FAIL ($theme): no picture of the window"; exit 1; }
fi
[ -z "$keep" ] || cp "$shot" "$keep"
geometry=$("$build/tests/orvane_control_geometry")

# The colours of a control's rectangle, as "count rrggbb" lines.
colours() {
  local l t w h
  read -r l t w h < <(awk -v n="$1" '$1 == "control" && $2 == n {print $3, $4, $5, $6}' <<<"$geometry")
  convert "$shot" -crop "${w}x${h}+${l}+${t}" +repage -depth 8 -format %c histogram:info:- |
    sed -n 's/^ *\([0-9]*\):.*#\([0-9A-Fa-f]\{6\}\).*/\1 \2/p'
}

status=0
for label in $labels; do
  name=${label%%:*} table=${label#*:}
  found=$(colours "$name")
  # The background is the commonest colour; the text, of the colours of a few pixels or more, the
  # one that stands out most against it. Both with their contrast ratio.
  verdict=$(/usr/bin/python3 - "$table" "$theme" <<PY
import sys
table, theme = sys.argv[1].lower(), sys.argv[2]
counts = {}
for line in """$found""".split("\n"):
    if line.strip():
        n, c = line.split()
        counts[c.lower()] = int(n)
def lum(c):
    def lin(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b)
def ratio(a, b):
    x, y = sorted((lum(a), lum(b)), reverse=True)
    return (x + 0.05) / (y + 0.05)
background = max(counts, key=counts.get)
text = max((c for c, n in counts.items() if n >= 4 and c != background),
           key=lambda c: ratio(c, background), default=background)
ok = ratio(text, background) >= 4.5 and (theme != "light" or (text == table and table in counts))
print(("ok" if ok else "FAIL"), f"text #{text} on #{background}: {ratio(text, background):.2f}:1")
PY
)
  echo "$theme $name: $verdict"
  [ "${verdict%% *}" = ok ] || status=1
done
exit $status
