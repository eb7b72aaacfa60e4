#!/usr/bin/env bash
# Installs the build into a temporary root and checks what a desktop finds there: the program,
# the desktop entry and the AppStream metadata under one id, icons of the sizes their folders
# name, and both files passing their validators (no network).
#
#   installed_tree_test.sh <cmake> <build folder>
set -u
cmake=$1
build=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root "$cmake" --install "$build" --prefix /usr >/dev/null || { echo "install failed"; exit 1; }
usr=$root/usr
failed=0
fail() { echo "FAIL: $*"; failed=1; }

id=org.orvane.Orvane
desktop=$usr/share/applications/$id.desktop
metainfo=$usr/share/metainfo/$id.metainfo.xml
for f in bin/orvane share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
  share/icons/hicolor/48x48/apps/orvane.png share/icons/hicolor/256x256/apps/orvane.png \
  share/icons/hicolor/scalable/apps/orvane.svg; do
  [ -f "$usr/$f" ] || fail "not installed: /usr/$f"
done
[ $failed -eq 0 ] || exit 1

[ -x "$usr/bin/orvane" ] || fail "/usr/bin/orvane is not executable"
for size in 48 256; do
  got=$(identify -format '%wx%h' "$usr/share/icons/hicolor/${size}x${size}/apps/orvane.png")
  [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
done

# The entry starts the installed program and shows an installed icon.
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ -x "$usr/bin/${exec_line%% *}" ] || fail "Exec=$exec_line is not an installed program"
icon=$(sed -n 's/^Icon=//p' "$desktop")
[ -f "$usr/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "Icon=$icon is not installed"

# The metadata's id, its file name and its launchable name the installed entry.
meta_id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[ "$meta_id" = "$id" ] || fail "metainfo id '$meta_id' is not $id"
[ "$launchable" = "$id.desktop" ] || fail "launchable '$launchable' is not $id.desktop"
[ -f "$usr/share/applications/$launchable" ] || fail "launchable $launchable is not installed"

echo "desktop-file-validate /usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
echo "appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
echo "appstreamcli validate-tree --no-net <install root>"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"
exit $failed
