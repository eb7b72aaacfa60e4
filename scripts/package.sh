#!/usr/bin/env bash
# Builds what Orvane ships into dist/ and lists it with the sizes:
#   orvane_<version>_amd64.deb                  Debian package (CPack, preset "deb")
#   orvane-<version>-windows-x64-setup.exe      Windows installer (NSIS)
#   orvane-<version>-windows-x64-portable.zip   orvane.exe with its page, its licence and a
#                                               read-me, nothing to install
set -eu
cd "$(dirname "$0")/.."
jobs=${ORVANE_JOBS:-2}
bash scripts/deps.sh
cmake --preset default
cmake --build --preset default -j "$jobs"
cmake --preset windows
cmake --build --preset windows -j "$jobs"

version=$(sed -n 's/^project(Orvane VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt"; exit 1; }
rm -rf dist build/default/package
mkdir -p dist

# Linux: the Debian package.
cpack --preset deb
mv build/default/package/orvane_"$version"_*.deb dist/

# Windows: the program as the tests ran it, without its symbols (as CPack strips the Linux one),
# with the page its credit line opens and LICENSE.txt beside it, as `cmake --install` lays them
# out. That folder is the portable zip's and what the installer installs.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
portable=orvane-$version
cmake --install build/windows --prefix "$stage/$portable" --strip >/dev/null
pages=("$stage/$portable"/*.html)
[ ${#pages[@]} -eq 1 ] && [ -f "${pages[0]}" ] || { echo "no page beside orvane.exe"; exit 1; }
page=$(basename "${pages[0]}")

# Windows: the portable zip. The read-me gets a byte-order mark and CRLF line ends, so that
# Notepad on any Windows shows the Chinese text; LICENSE.txt has them from the build.
{
  printf '\xef\xbb\xbf'
  sed -e "s/@VERSION@/$version/g" -e "s/@PAGE@/$page/g" -e 's/$/\r/' packaging/windows/README.txt
} >"$stage/$portable/README.txt"
(cd "$stage" && cmake -E tar cf "$OLDPWD/dist/orvane-$version-windows-x64-portable.zip" \
  --format=zip "$portable")

# Windows: the installer. makensis works from the script's folder, so paths are absolute.
makensis -V2 -WX -INPUTCHARSET UTF8 \
  -DVERSION="$version" \
  -DFILES="$stage/$portable" \
  -DPAGE="$page" \
  -DICON="$PWD/resources/orvane.ico" \
  -DOUTFILE="$PWD/dist/orvane-$version-windows-x64-setup.exe" \
  packaging/windows/orvane.nsi

echo
echo "dist/:"
for f in dist/*; do
  printf '  %-44s %9d bytes\n' "$(basename "$f")" "$(stat -c %s "$f")"
done
