# shellcheck shell=bash
# Part of bench/run.sh, sourced by it after the runs on the disk, with its variables and
# functions: the copy and move runs from the disk onto exFAT through FUSE.

# exFAT through FUSE -------------------------------------------------------------------------------
# The copy and move runs from the disk onto exFAT, the file system of most memory cards and USB
# sticks, mounted by exfat-fuse from an image on a loop device. Every step gets a freshly made
# volume, so that no step writes into what the one before left. Names are UTF-8 only (exFAT keeps
# names in UTF-16 and takes no other bytes); exFAT ignores case, so the extension folders that
# differ only in case are one folder there, and the results are compared without case.
exfat_why="left out by --exfat-files 0"
((exfat_files == 0)) || exfat_why=$(exfat_missing)
if [[ -n $exfat_why ]]; then
  note "exFAT lines skipped: $exfat_why"
else
  ex_tree="$scratch/exfat-tree"
  ex_image="$scratch/exfat.img"
  ex_mnt="$scratch/exfat"
  ex_dest="$ex_mnt/dest"
  ex_work="$scratch/exfat-work"
  mkdir "$ex_mnt"
  note "writing $exfat_files files with UTF-8 names into $ex_tree"
  generate "$ex_tree" "$scratch/exfat-groups" --files "$exfat_files" --utf8-names
  load_groups "$scratch/exfat-groups"

  exfat_fresh() {  # a new, empty exFAT volume mounted at $ex_mnt, with an empty $ex_dest
    exfat_unmount
    rm -f "$ex_image"
    truncate -s 1G "$ex_image"
    mkfs.exfat "$ex_image" > /dev/null
    exfat_loop=$(losetup -f --show "$ex_image")
    mount.exfat-fuse "$exfat_loop" "$ex_mnt" > /dev/null
    exfat_mount=$ex_mnt
    mkdir "$ex_dest"
  }
  # The names and sizes of what a step left, without case.
  digest_folded() {
    (cd "$1" && find . -type f -printf '%P\t%s\n' | LC_ALL=C tr 'A-Z' 'a-z' | LC_ALL=C sort |
      md5sum | cut -d' ' -f1)
  }
  declare -A exfat_checked=()
  # exfat_check ID DEST: the first time for ID, DEST holds what Orvane's first copy made.
  exfat_check() {
    [[ -z ${exfat_checked[$1]:-} ]] || return 0
    exfat_checked[$1]=1
    local got count
    count=$(find "$2" -type f | wc -l)
    if ((count != exfat_files)); then
      echo "run.sh: $1 left $count files on exFAT, not $exfat_files" >&2
      exit 1
    fi
    got=$(digest_folded "$2")
    [[ -n ${exfat_reference:-} ]] || exfat_reference=$got
    if [[ $got != "$exfat_reference" ]]; then
      echo "run.sh: $1 left other files on exFAT than Orvane's copy run" >&2
      exit 1
    fi
  }
  exfat_copy_orvane() {
    exfat_fresh
    settle_disk
    orvane excopy.orvane copy "$ex_tree" "$ex_dest"
    exfat_check excopy.orvane "$ex_dest"
  }
  exfat_copy_cp() {
    exfat_fresh
    settle_disk
    timed excopy.cp batched cp "$ex_tree" "$ex_dest"
    exfat_check excopy.cp "$ex_dest"
  }
  exfat_copy_cp_keeping() {
    exfat_fresh
    settle_disk
    timed excopy.cpkeep batched cp "$ex_tree" "$ex_dest" "${cp_keeping[@]}"
    exfat_check excopy.cpkeep "$ex_dest"
  }
  exfat_dest() {  # ID: a fresh volume
    exfat_fresh
    move_dest=$ex_dest
  }
  exfat_move_orvane() { move_step exmove.orvane "$ex_work" orvane; }
  exfat_move_mv() { move_step exmove.mv "$ex_work" batched mv; }
  note "copy run from $tmp_parent onto exFAT (FUSE), $exfat_files files"
  interleave "$exfat_reps" exfat_copy_orvane exfat_copy_cp exfat_copy_cp_keeping
  note "move run from $tmp_parent onto exFAT (FUSE), $exfat_files files"
  move_tree=$ex_tree move_fresh=exfat_dest move_check=exfat_check move_sync=1
  interleave "$exfat_reps" exfat_move_orvane exfat_move_mv
  exfat_unmount
  rm -f "$ex_image"

  note "FUSE requests per file onto exFAT, $request_files files"
  requests="$scratch/requests.md"
  bash "$here/fuse_requests.sh" "$request_files" --no-build --build "$build" --tmp "$tmp_parent" \
    --seed "$seed" --out "$requests" > /dev/null
fi
load_at_end=$(cut -d' ' -f1-3 /proc/loadavg)
