#!/bin/sh
# A small volume for the Windows tests: `up DIR [SIZE]` mounts a tmpfs of SIZE (1 MiB unless
# given) at DIR (a second file system beside the disk, and one that fills up); `down DIR` unmounts
# it. Where mounting is not allowed DIR stays a plain folder and the tests that need the small
# volume skip, saying why.
set -u
action=$1
dir=$2
size=${3:-1m}
case $action in
  up)
    mkdir -p "$dir" || exit 1
    if mountpoint -q "$dir"; then umount "$dir" || exit 1; fi
    if ! mount -t tmpfs -o size=$size,mode=0777 orvane-small "$dir" 2>/dev/null; then
      echo "no tmpfs mounted at $dir: the tests of a full volume will skip" >&2
    fi
    ;;
  down)
    if mountpoint -q "$dir"; then umount "$dir" || umount -l "$dir"; fi
    ;;
  *)
    echo "usage: $0 up|down DIR" >&2
    exit 2
    ;;
esac
exit 0
