#!/usr/bin/env bash
# Installs the Debian packages Orvane needs to build, run, test and package. Root, or sudo where not root.
set -eu
packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev
  # Qt's own texts (the folder chooser, the message box's buttons) in the desktop's language.
  qt6-translations-l10n
  googletest libgtest-dev libgmock-dev
  xvfb xauth xdotool x11-utils imagemagick
  openbox xfwm4 xfconf dbus-daemon
  # The window in a Wayland session: Qt's Wayland platform, the compositors the tests start
  # headless (with their XWayland), their screenshot and keyboard tools, and the Wayland client
  # library the program asks a compositor with before Qt starts.
  qt6-wayland libwayland-dev weston sway mutter xwayland grim wtype x11-xserver-utils
  fonts-noto-cjk fonts-dejavu-core
  # The window as a screen reader reads it: the accessibility bus and its Python client.
  at-spi2-core python3-pyatspi
  # A screen reader driving the real window in the tests, and two dark themes it is read in.
  orca qt6ct gnome-themes-extra
  g++-mingw-w64-x86-64-posix wine wine64 locales
  clang-14 libclang-rt-14-dev clang-format
  dpkg-dev desktop-file-utils appstream nsis lintian
  # The README rendered as GitHub renders it, for its check.
  cmark-gfm
  # The tests on real file systems: images made, mounted on loop devices or through FUSE.
  mount e2fsprogs btrfs-progs xfsprogs dosfstools fusefat exfatprogs exfat-fuse ntfs-3g fuse3
  # What the notes on the benchmarks (bench/limits.md) are measured with.
  linux-perf strace
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi
# The Windows tests run under Wine in a Chinese and in an English locale.
generate=()
for locale in zh_CN en_US; do
  locale -a 2>/dev/null | grep -qi "^$locale\.utf8$" && continue
  $sudo sed -i "s/^# *$locale.UTF-8 UTF-8/$locale.UTF-8 UTF-8/" /etc/locale.gen
  grep -q "^$locale.UTF-8 UTF-8" /etc/locale.gen || echo "$locale.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  generate+=("$locale")
done
[ ${#generate[@]} -eq 0 ] || $sudo locale-gen
