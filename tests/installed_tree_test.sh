#!/usr/bin/env bash
# Installs the build into a temporary root and checks what a desktop finds there: the program,
# the desktop entry and the AppStream metadata under one id, icons of the sizes their folders
# name, and both files passing their validators (no network); the documents Debian asks for,
# their changelog's release the same as the metadata's and the build's; and the installed program
# opening the page it ships with from its credit line, and nothing once the page is gone.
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
  share/icons/hicolor/scalable/apps/orvane.svg share/doc/orvane/copyright \
  share/doc/orvane/changelog.gz share/man/man1/orvane.1.gz; do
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

# The compressed documents carry no name and no time stamp (gzip -n): the same sources give the
# same package. Byte 3 holds the flags (FNAME is 8), bytes 4 to 7 the time.
for f in share/doc/orvane/changelog.gz share/man/man1/orvane.1.gz; do
  header=$(od -An -tu1 -j3 -N5 "$usr/$f" | tr -s ' ')
  [ "$header" = " 0 0 0 0 0" ] || fail "/usr/$f has a name or a time stamp in its header:$header"
done

# The newest release is one and the same in the changelog, the metadata and the build.
changelog=$root/changelog
gzip -dc "$usr/share/doc/orvane/changelog.gz" >"$changelog"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
log_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
log_date=$(date -u -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%F)
release=$(grep -m1 -o '<release version="[^"]*" date="[^"]*"' "$metainfo")
[ "$log_version" = "$version" ] || fail "the changelog's release $log_version is not the build's $version"
[ "$release" = "<release version=\"$version\" date=\"$log_date\"" ] ||
  fail "the metadata's newest release ($release) is not $version of $log_date, as in the changelog"

echo "desktop-file-validate /usr/share/applications/$id.desktop"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
echo "appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
echo "appstreamcli validate-tree --no-net <install root>"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

# The installed program finds its page where it was installed, whatever the root; without the
# page its credit line opens nothing.
page=$(find "$usr/share/doc/orvane" -name '*.html')
[ "$(wc -l <<<"$page")" -eq 1 ] && [ -f "$page" ] || fail "no one page in /usr/share/doc/orvane"
credit_test=$(dirname "$0")/credit_page_test.sh
bash "$credit_test" "$usr/bin/orvane" "$page" || fail "the credit line of the installed program"
rm "$page"
bash "$credit_test" "$usr/bin/orvane" none || fail "the credit line without its page"
exit $failed
