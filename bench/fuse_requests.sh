#!/usr/bin/env bash
# The requests the FUSE driver serves for a copy run and a move run onto exFAT, per file, for
# Orvane and for the command-line tools: N files from the disk onto a freshly made exFAT volume
# (exfat-fuse on a loop device), one run of each, every request counted by its opcode from the
# driver's debug output (-d). Requests that the driver answered with an error are counted too
# (in brackets): they are round trips that bought nothing. Unlike times, the counts do not depend
# on the machine's load; only the kernel's attribute cache (1 s) may move a few LOOKUP and
# GETATTR between runs.
#
#   bash bench/fuse_requests.sh [N]   N files (1,000 by default), a table per kind of run
#
# Options: --build DIR (build/bench by default; configured and built first unless --no-build),
# --out FILE (the tables as Markdown there too), --tmp DIR (the disk's scratch: $TMPDIR or /tmp),
# --seed S. Needs root, exfatprogs, exfat-fuse, loop devices and /dev/fuse: without them it says
# why and ends with status 0.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
files=1000
build="$repo/build/bench"
build_first=1
out=""
tmp_parent=${TMPDIR:-/tmp}
seed=1

usage() {
  sed -n '2,15p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
}

while (($#)); do
  case $1 in
    --build) build=$(realpath -m "$2"); shift ;;
    --no-build) build_first=0 ;;
    --out) out=$(realpath -m "$2"); shift ;;
    --tmp) tmp_parent=$2; shift ;;
    --seed) seed=$2; shift ;;
    -h | --help) usage ;;
    [0-9]*) files=$1 ;;
    *) echo "fuse_requests.sh: unknown argument $1" >&2; usage ;;
  esac
  shift
done

# shellcheck source=bench/common.sh
source "$here/common.sh"
why=$(exfat_missing)
if [[ -n $why ]]; then
  echo "fuse_requests.sh: not counted: $why" >&2
  exit 0
fi
bench_programs fuse_requests.sh "$repo" "$build" "$build_first"

scratch=$(mktemp -d "$tmp_parent/orvane-requests.XXXXXX")
image="$scratch/exfat.img"
mnt="$scratch/exfat"
dest="$mnt/dest"
work="$scratch/work"
tree="$scratch/tree"
counts="$scratch/counts"
driver_log="$scratch/driver.log"
mkdir "$mnt" "$counts"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

loop="" driver=""  # the loop device and the FUSE program of the volume mounted now, if any
unmount() {
  if [[ -n $driver ]]; then
    umount "$mnt" 2> /dev/null || { sleep 0.5; umount "$mnt"; } || umount -l "$mnt"
    wait "$driver" || true
    driver=""
  fi
  if [[ -n $loop ]]; then
    losetup -d "$loop" 2> /dev/null || true
    loop=""
  fi
}
trap 'unmount; rm -rf "$scratch"' EXIT

# A new, empty exFAT volume at $mnt with an empty $dest, its driver in the foreground (-d) writing
# every request to $driver_log.
fresh_volume() {
  unmount
  rm -f "$image"
  truncate -s 1G "$image"
  mkfs.exfat "$image" > /dev/null
  loop=$(losetup -f --show "$image")
  mount.exfat-fuse -d "$loop" "$mnt" 2> "$driver_log" > /dev/null &
  driver=$!
  local i
  for ((i = 0; i < 100; i++)); do
    mountpoint -q "$mnt" && break
    sleep 0.05
  done
  mountpoint -q "$mnt" || { echo "fuse_requests.sh: exfat-fuse did not mount" >&2; exit 1; }
  mkdir "$dest"
}

# The opcodes that libfuse 2.9 prints as "???", by number (the kernel's <linux/fuse.h>).
newer_opcodes='44 READDIRPLUS 45 RENAME2 46 LSEEK 47 COPY_FILE_RANGE 48 SETUPMAPPING
49 REMOVEMAPPING 50 SYNCFS 51 TMPFILE 52 STATX'

# count STEP COMMAND...: runs the command on a fresh volume and writes, for each opcode of the
# requests it caused, "OPCODE COUNT FAILED" to $counts/STEP. Requests that come within a second
# after the command (the kernel closes files late) count too; those of the check that follows
# (check_step) and of the unmount do not.
count() {
  local step=$1 from to
  shift
  fresh_volume
  from=$(wc -l < "$driver_log")
  "$@"
  sleep 1
  to=$(wc -l < "$driver_log")
  check_step "$step"
  sed -n "$((from + 1)),${to}p" "$driver_log" | awk -v newer="$newer_opcodes" '
    BEGIN { n = split(newer, w, /[ \n]+/); for (i = 1; i < n; i += 2) name[w[i]] = w[i + 1] }
    $1 == "unique:" && $3 == "opcode:" {
      id = $2; sub(/,$/, "", id)
      op = $4; number = $5; gsub(/[(),]/, "", number)
      if (op == "???") op = (number in name) ? name[number] : "OPCODE_" number
      op_of[id] = op; seen[op]++; next
    }
    $1 == "unique:" && $3 == "error:" { id = $2; sub(/,$/, "", id); if (id in op_of) failed[op_of[id]]++ }
    END { for (op in seen) print op, seen[op], failed[op] + 0 }' > "$counts/$step"
  unmount
}

# check_step STEP: every file arrived, and a move left none behind.
check_step() {
  local got
  got=$(find "$dest" -type f | wc -l)
  ((got == files)) || { echo "fuse_requests.sh: $1 left $got files on exFAT, not $files" >&2; exit 1; }
  if [[ -d $work ]]; then
    if [[ -n $(find "$work" -type f -print -quit) ]]; then
      echo "fuse_requests.sh: $1 left files in $work" >&2
      exit 1
    fi
    rm -rf "$work"
  fi
}

orvane_run() {  # MODE SOURCE
  if ! "$window" "$1" "$2" "$dest" > /dev/null 2>> "$scratch/window.log"; then
    echo "fuse_requests.sh: Orvane's $1 run failed:" >&2
    tail -5 "$scratch/window.log" >&2
    exit 1
  fi
}
tool_copy() { batched cp "$tree" "$dest" "$@"; }  # OPTION...
# The moves take a fresh copy of the tree, made before the volume and its count.
fresh_work() { rm -rf "$work" && cp -a "$tree" "$work"; }
tool_move() { batched mv "$work" "$dest"; }

echo "writing $files files with UTF-8 names into $tree" >&2
"$generator" --root "$tree" --seed "$seed" --groups "$scratch/groups" --files "$files" \
  --utf8-names > /dev/null
load_groups "$scratch/groups"

copy_steps=(orvane-copy cp cp-keeping cp-p)
move_steps=(orvane-move mv)
declare -A label=(
  [orvane-copy]=Orvane [cp]='`cp -t`' [cp-keeping]='`cp --preserve=mode,timestamps -t`'
  [cp-p]='`cp -p -t`' [orvane-move]=Orvane [mv]='`mv -t`'
)
echo "counting: Orvane's copy run" >&2
count orvane-copy orvane_run copy "$tree"
echo "counting: cp, cp --preserve=mode,timestamps, cp -p" >&2
count cp tool_copy
count cp-keeping tool_copy "${cp_keeping[@]}"
count cp-p tool_copy -p
echo "counting: Orvane's move run, mv" >&2
fresh_work
count orvane-move orvane_run move "$work"
fresh_work
count mv tool_move

# The opcodes in the order a copy makes them; any other after them, by name.
order=(LOOKUP GETATTR MKDIR CREATE MKNOD TMPFILE OPEN COPY_FILE_RANGE WRITE READ SETATTR GETXATTR
  SETXATTR FLUSH FSYNC RELEASE RENAME RENAME2 LINK UNLINK SYNCFS STATFS FORGET BATCH_FORGET)

# table TITLE STEP...: requests per file, a row per opcode, a column per step.
table() {
  local title=$1 step op row total
  shift
  local ops=("${order[@]}") extra
  extra=$(cd "$counts" && awk '{print $1}' "$@" | sort -u)
  for op in $extra; do
    [[ " ${order[*]} " == *" $op "* ]] || ops+=("$op")
  done
  echo "**$title**, requests per file ($files files; in brackets: how many of them failed; a"
  echo "request made for fewer than one file in a hundred is counted in all)"
  echo
  row="| request |"
  for step in "$@"; do row+=" ${label[$step]} |"; done
  echo "$row"
  row="| --- |"
  for step in "$@"; do row+=" ---: |"; done
  echo "$row"
  for op in "${ops[@]}" TOTAL; do
    if [[ $op != TOTAL ]] && ! grep -q "^$op " "${@/#/$counts/}"; then continue; fi
    row="| $op |"
    for step in "$@"; do
      row+=" $(awk -v op="$op" -v n="$files" '
        op == "TOTAL" || $1 == op { c += $2; f += $3 }
        function per_file(k) { return k * 100 < n ? k " in all" : sprintf("%.2f", k / n) }
        END {
          if (c == 0) { printf "—"; exit }
          printf "%s", per_file(c)
          if (f > 0) printf " (%s)", per_file(f)
        }' "$counts/$step") |"
    done
    [[ $op == TOTAL ]] && row=${row/| TOTAL |/| **all** |}
    echo "$row"
  done
  echo
}

report=$(
  echo "Made by \`bash bench/fuse_requests.sh $files\` ($(date -u +%Y-%m-%d), Orvane $(git -C "$repo" rev-parse --short HEAD 2> /dev/null || echo unknown),"
  echo "exfat-fuse $(dpkg-query -W -f='${Version}' exfat-fuse 2> /dev/null || echo '?'), Linux $(uname -r))."
  echo
  table "Copy run onto exFAT" "${copy_steps[@]}"
  table "Move run from the disk onto exFAT" "${move_steps[@]}"
)
printf '%s\n' "$report"
if [[ -n $out ]]; then
  mkdir -p "$(dirname "$out")"
  printf '%s\n' "$report" > "$out"
  echo "Written to $out" >&2
fi
