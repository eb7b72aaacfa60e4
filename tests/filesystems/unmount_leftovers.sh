#!/bin/sh
# Unmounts every file system mounted under SCRATCH (the file-system tests' images and mount
# points) and detaches the loop devices bound to images there. Only a test that was killed
# leaves any; nothing outside SCRATCH is touched.
#
#   unmount_leftovers.sh SCRATCH
set -u
scratch=${1:?usage: unmount_leftovers.sh SCRATCH}
[ -d "$scratch" ] || exit 0
[ "$(id -u)" -eq 0 ] || exit 0
scratch=$(realpath "$scratch")

# Deepest first, so that a mount inside another goes before it.
findmnt -rn -o TARGET 2>/dev/null | grep -F "$scratch/" | sort -r | while read -r at; do
  for attempt in 1 2 3 4 5; do
    umount "$at" 2>/dev/null && break
    sleep 0.2
  done
  if findmnt -rn -M "$at" >/dev/null 2>&1; then
    echo "unmount_leftovers: $at is busy, detached lazily" >&2
    umount -l "$at"
  else
    echo "unmount_leftovers: unmounted $at" >&2
  fi
done

losetup -ln -O NAME,BACK-FILE 2>/dev/null | while read -r device file; do
  case $file in
    "$scratch"/*)
      echo "unmount_leftovers: detaching $device ($file)" >&2
      losetup -d "$device" ;;
  esac
done
exit 0
