#!/usr/bin/env bash
# The window's texts on a desktop whose default faces are Latin only: fontconfig is limited to
# DejaVu, whose faces are the defaults (sans-serif, serif, monospace), and the Chinese faces of the
# fonts the Debian package depends on (fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei),
# which no default names. The default face has no Chinese characters; the face the program chooses
# has every character of its texts, by the face's own character set as fontconfig reads it from
# the font file (fc-query), not by Qt.
#
#   window_font_test.sh WINDOW-FONT-CHECK
set -u
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dejavu=$(fc-list 'DejaVu Sans' file | sed -n 's/: *$//p' | head -n 1)
[ -n "$dejavu" ] || { echo "FAIL: no DejaVu font (bash scripts/deps.sh)"; exit 1; }
chinese=()
for family in 'Noto Sans CJK SC' 'WenQuanYi Micro Hei' 'WenQuanYi Zen Hei'; do
  while IFS= read -r file; do chinese+=("${file%:}"); done < <(fc-list "$family" file)
done
if [ ${#chinese[@]} -eq 0 ]; then
  echo "FAIL: none of the package's Chinese fonts is installed (bash scripts/deps.sh)"
  exit 1
fi

{
  echo '<?xml version="1.0"?>'
  echo '<!DOCTYPE fontconfig SYSTEM "fonts.dtd">'
  echo '<fontconfig>'
  echo "  <dir>$(dirname "$dejavu")</dir>"
  for file in "${chinese[@]}"; do echo "  <dir>$(dirname "$file")</dir>"; done | sort -u
  echo "  <cachedir>$work/cache</cachedir>"
  for generic in sans-serif serif monospace; do
    echo "  <alias binding=\"strong\"><family>$generic</family>"
    echo "    <prefer><family>DejaVu Sans</family></prefer></alias>"
  done
  echo '</fontconfig>'
} >"$work/fonts.conf"
export FONTCONFIG_FILE=$work/fonts.conf

out=$("$check") || { echo "FAIL: $check"; exit 1; }
default=$(sed -n 's/^default //p' <<<"$out")
chosen=$(sed -n 's/^chosen //p' <<<"$out")
texts=$(tail -n 1 <<<"$out")
echo "default face: $default; chosen: $chosen"

# The characters of TEXT that FAMILY's file lacks, by fontconfig's reading of the file.
lacking() {
  local file
  file=$(fc-match -f '%{file}' "$1")
  fc-query -f '%{charset}\n' "$file" | head -n 1 >"$work/charset"
  python3 - "$work/charset" "$2" <<'PY'
import sys
ranges = []
for part in open(sys.argv[1]).read().split():
    low, _, high = part.partition("-")
    ranges.append((int(low, 16), int(high or low, 16)))
missing = sorted({c for c in sys.argv[2] if not c.isspace()
                  and not any(lo <= ord(c) <= hi for lo, hi in ranges)})
print("".join(missing))
PY
}

status=0
missing=$(lacking "$default" "$texts")
if [ -z "$missing" ]; then
  echo "FAIL: the default face $default has every character: the fixture shows nothing"
  status=1
else
  echo "the default face lacks ${#missing} characters, such as ${missing:0:10}"
fi
missing=$(lacking "$chosen" "$texts")
if [ -n "$missing" ]; then
  echo "FAIL: the chosen face $chosen lacks: $missing"
  status=1
else
  echo "ok: $chosen has all ${#texts} characters of the program's texts"
fi
exit $status
