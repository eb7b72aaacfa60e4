#!/usr/bin/env bash
# Orvane against the command-line tools on generated trees, all in one invocation: every step is
# repeated, Orvane and its baseline taking turns, and the minimum and median of each are printed
# with their ratios, then written to docs/benchmarks.md.
#
#   bash bench/run.sh [N]   N files (100000 by default) for the scan, copy and move runs, plus a
#                           scan-only tree of 1,000,000 files for the scan and the list memory
#   bash bench/run.sh --ci  1,000 files, 3 repetitions, no 1,000,000 tree: a few seconds; writes
#                           BUILD/benchmarks-ci.md and leaves the docs alone
#
# As root, with exfatprogs and exfat-fuse, the copy and move runs are also measured from the disk
# onto exFAT through FUSE (10,000 files; 200 with --ci), each step onto a freshly made volume, and
# bench/fuse_requests.sh counts the requests the FUSE driver serves per file (1,000 files; 100
# with --ci).
#
#   bash bench/run.sh 1000000   everything at 1,000,000 files (about 4 GiB of scratch, long)
#
# Options: --reps R (5 by default, 3 for the move from tmpfs), --no-1m (skip the 1,000,000-file
# tree), --build DIR (build/bench by default; configured and built first unless --no-build),
# --out FILE, --tmp DIR (scratch on the disk: $TMPDIR or /tmp), --shm DIR (scratch on a second
# file system: /dev/shm), --seed S, --exfat-files N (0: leave exFAT out), --against FILE (the
# report to compare with: docs/benchmarks.md as last committed by default).
# No figure is checked: the targets are printed beside the ratios, nothing fails on them. Each
# median ratio is also compared with the last committed docs/benchmarks.md, when that was made by
# the same command line: a ratio more than 10 % worse than there is marked in the report and
# printed at the end, for whoever commits the report to look at. It never fails the run either.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(dirname "$here")
files=100000
scan_big=1000000
reps=5
move_reps=5
cross_reps=3
build="$repo/build/bench"
build_first=1
out=""
against=""
ci=0
tmp_parent=${TMPDIR:-/tmp}
shm_parent=/dev/shm
big_count=4
big_mib=64
seed=1
memory_runs=3

exfat_files=10000
exfat_reps=3
request_files=1000

usage() {
  sed -n '2,/^set -euo/{/^set -euo/d;p}' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
  exit 2
}

while (($#)); do
  case $1 in
    --ci) ci=1 files=1000 scan_big=0 reps=3 move_reps=3 cross_reps=3 big_count=1 memory_runs=1
      exfat_files=200 exfat_reps=1 request_files=100 ;;
    --reps) reps=$2 move_reps=$2 cross_reps=$2; shift ;;
    --no-1m) scan_big=0 ;;
    --build) build=$(realpath -m "$2"); shift ;;
    --no-build) build_first=0 ;;
    --out) out=$(realpath -m "$2"); shift ;;
    --tmp) tmp_parent=$2; shift ;;
    --shm) shm_parent=$2; shift ;;
    --seed) seed=$2; shift ;;
    --exfat-files) exfat_files=$2; shift ;;
    --against) against=$(realpath -m "$2"); shift ;;
    -h | --help) usage ;;
    [0-9]*) files=$1 ;;
    *) echo "run.sh: unknown argument $1" >&2; usage ;;
  esac
  shift
done
((files >= scan_big)) && scan_big=0  # the main tree is big enough for the scan and the memory
if [[ -z $out ]]; then
  if ((ci)); then out="$build/benchmarks-ci.md"; else out="$repo/docs/benchmarks.md"; fi
fi

# shellcheck source=bench/common.sh
source "$here/common.sh"
bench_programs run.sh "$repo" "$build" "$build_first"

# The batch sizes of moves across file systems, as platform/moved_sources_linux.h defines them:
# the report's prose (and limits.md) names them from here, so that it follows the header.
batch_header="$repo/platform/moved_sources_linux.h"
# batch_constant NAME: the value of MovedSources::NAME (a number, or "std::uint64_t{N} << S").
batch_constant() {
  local expr
  expr=$(sed -n "s/^ *static constexpr [a-z:_0-9]* $1 = \(.*\);.*/\1/p" "$batch_header")
  expr=${expr//std::uint64_t\{/(}
  expr=${expr//\}/)}
  if [[ -z $expr || $expr == *[!0-9\ \(\)\<]* ]]; then
    echo "run.sh: cannot read $1 from $batch_header" >&2
    exit 1
  fi
  echo $((expr))
}
thousands() { printf '%s' "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
binary_size() {  # BYTES: "2 GiB", "512 MiB" or the bytes
  local b=$1
  if ((b % (1 << 30) == 0)); then echo "$((b >> 30)) GiB"
  elif ((b % (1 << 20) == 0)); then echo "$((b >> 20)) MiB"
  else echo "$(thousands "$b") bytes"; fi
}
batch_files=$(batch_constant kBatchFiles)
batch_bytes=$(batch_constant kBatchBytes)
batch_open_copies=$(batch_constant kBatchOpenCopies)
batch_files=$(thousands "$batch_files")
batch_bytes=$(binary_size "$batch_bytes")
batch_open_copies=$(thousands "$batch_open_copies")

scratch=$(mktemp -d "$tmp_parent/orvane-bench.XXXXXX")
shm=$(mktemp -d "$shm_parent/orvane-bench.XXXXXX")
exfat_mount=""  # the exFAT volume mounted now, if any: its mount point and loop device
exfat_loop=""
exfat_unmount() {
  if [[ -n $exfat_mount ]]; then
    umount "$exfat_mount" 2> /dev/null || { sleep 0.5; umount "$exfat_mount"; } ||
      umount -l "$exfat_mount"
    exfat_mount=""
  fi
  # The FUSE program may still hold the device: it is then detached when that ends.
  if [[ -n $exfat_loop ]]; then
    losetup -d "$exfat_loop" 2> /dev/null || true
    exfat_loop=""
  fi
}
trap 'exfat_unmount; rm -rf "$scratch" "$shm"' EXIT
results="$scratch/results.tsv"
log="$scratch/window.log"
: > "$results"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$scratch/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
started=$EPOCHREALTIME
load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)

note() { printf '[%5.0fs] %s\n' "$(awk -v a="$started" -v b="$EPOCHREALTIME" 'BEGIN{print b-a}')" "$*" >&2; }

# --- Measuring --------------------------------------------------------------------------------

record() { printf '%s\t%s\n' "$1" "$2" >> "$results"; }

# timed ID COMMAND...: the wall time of the command, its start included.
timed() {
  local id=$1 t0 t1
  shift
  t0=$EPOCHREALTIME
  "$@"
  t1=$EPOCHREALTIME
  record "$id" "$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.6f", b-a}')"
}

# orvane ID MODE ARGS...: the window program times its own step (the Qt start is not in it).
orvane() {
  local id=$1 line
  shift
  if ! line=$("$window" "$@" 2>> "$log"); then
    echo "run.sh: orvane_bench_window $* failed:" >&2
    tail -5 "$log" >&2
    exit 1
  fi
  printf '%s: %s\n' "$id" "$line" >> "$log"
  if [[ $line == *seconds=* ]]; then
    line=${line#*seconds=}
    record "$id" "${line%% *}"
  else
    LAST_LINE=$line
  fi
}

# interleave REPS STEP...: runs the steps REPS times, each repetition starting one step later.
interleave() {
  local reps=$1 r i n
  shift
  n=$#
  local steps=("$@")
  for ((r = 0; r < reps; r++)); do
    note "  repetition $((r + 1))/$reps"
    for ((i = 0; i < n; i++)); do "${steps[(r + i) % n]}"; done
  done
}

# --- The work -----------------------------------------------------------------------------------

find_files() { find "$1" -type f > /dev/null; }
fresh() { rm -rf "$1" && mkdir "$1"; }
# Nothing the previous step left dirty is written back during the next one (skipped by --ci,
# where a flush of what the build before it left could take longer than the whole run).
settle_disk() { ((ci)) || sync -f "$scratch"; }
digest() { (cd "$1" && find . -type f -printf '%P\t%s\n' | LC_ALL=C sort | md5sum | cut -d' ' -f1); }

check_same() {  # WHAT DEST: the destination holds what Orvane's copy made
  local got
  got=$(digest "$2")
  if [[ $got != "$reference" ]]; then
    echo "run.sh: $1 left other files than Orvane's copy run ($got, not $reference)" >&2
    exit 1
  fi
}
check_emptied() {
  if [[ -n $(find "$1" -type f -print -quit) ]]; then
    echo "run.sh: files are left in $1 after the move" >&2
    exit 1
  fi
}

generate() {  # ROOT GROUPS ARGS...: writes a tree and keeps its summary in tree_ROOTNAME
  local root=$1 groups=$2
  shift 2
  local summary
  summary=$("$generator" --root "$root" --seed "$seed" ${groups:+--groups "$groups"} "$@")
  printf '%s\n' "$summary" > "$root.summary"
}
summary_of() { sed -n "s/^$2=//p" "$1.summary"; }

tree="$scratch/tree"
big="$scratch/big"
dest_o="$scratch/dest-orvane"
dest_b="$scratch/dest-tool"

note "writing $files files into $tree"
generate "$tree" "$scratch/groups" --files "$files"
note "writing $big_count files of $big_mib MiB into $big"
generate "$big" "$scratch/big-groups" --big "$big_count" --big-mib "$big_mib"

# Scan -------------------------------------------------------------------------------------------
scan_section() {  # ID TREE REPS
  scan_id=$1 scan_tree=$2
  scan_orvane() { orvane "$scan_id.orvane" scan "$scan_tree"; }
  scan_find() { timed "$scan_id.find" find_files "$scan_tree"; }
  find_files "$scan_tree"
  orvane warm scan "$scan_tree"
  interleave "$3" scan_orvane scan_find
}
note "scan, $files files"
scan_section "scan.main" "$tree" "$reps"

# Copy -------------------------------------------------------------------------------------------
load_groups "$scratch/groups"
reference=""
declare -A copy_checked=()
copy_check() {  # ID DEST: the first time for ID, DEST holds what Orvane's first copy made
  [[ -z ${copy_checked[$1]:-} ]] || return 0
  copy_checked[$1]=1
  if [[ -z $reference ]]; then reference=$(digest "$2"); else check_same "$1" "$2"; fi
}
copy_orvane() {
  fresh "$dest_o"
  settle_disk
  orvane copy.orvane copy "$tree" "$dest_o"
  copy_check copy.orvane "$dest_o"
}
copy_cp() {
  fresh "$dest_b"
  settle_disk
  timed copy.cp batched cp "$tree" "$dest_b"
  copy_check copy.cp "$dest_b"
}
copy_cp_keeping() {
  fresh "$dest_b"
  settle_disk
  timed copy.cpkeep batched cp "$tree" "$dest_b" "${cp_keeping[@]}"
  copy_check copy.cpkeep "$dest_b"
}
note "copy run, $files files"
interleave "$reps" copy_orvane copy_cp copy_cp_keeping
rm -rf "$dest_o" "$dest_b"

# Same names -------------------------------------------------------------------------------------
# A tree where 90 % of the files take one of a few dozen names, so that thousands of items share
# each target and go under numbered names, against the copy run of the tree with unique names.
same_tree="$scratch/same-names"
note "writing $files files, 90 % of them sharing names, into $same_tree"
generate "$same_tree" "" --files "$files" --shared-names 90
same_names_orvane() {
  fresh "$dest_o"
  settle_disk
  orvane same.orvane copy "$same_tree" "$dest_o"
}
unique_names_orvane() {
  fresh "$dest_b"
  settle_disk
  orvane same.unique copy "$tree" "$dest_b"
}
note "copy run, $files files sharing names"
interleave "$reps" same_names_orvane unique_names_orvane
same_sorted=$(find "$dest_o" -type f | wc -l)
same_numbered=$(find "$dest_o" -type f -name '* ([0-9]*)*' | wc -l)
if ((same_sorted != $(summary_of "$same_tree" files))); then
  echo "run.sh: the copy run of the tree of shared names left $same_sorted files, not $(summary_of "$same_tree" files)" >&2
  exit 1
fi
rm -rf "$dest_o" "$dest_b" "$same_tree"

# Failures ---------------------------------------------------------------------------------------
# A run in which every item fails, each the same way (its extension's folder is blocked by a file
# of that name, as on a destination that already holds such files), so that the closing message
# names the first ten and the details list them all, against the same run into an empty
# destination, where every item is sorted: recording why, and saying so, must not make a run
# slower than doing the work.
fail_files=$((ci ? 500 : 5000))
fail_tree="$scratch/failing"
note "writing $fail_files files into $fail_tree"
generate "$fail_tree" "$scratch/fail-groups" --files "$fail_files"
blocked_destination() {
  fresh "$dest_o"
  local g name
  for g in "$scratch"/fail-groups/*.dir; do
    name=$(< "$g")
    if [[ -n $name ]]; then : > "$dest_o/$name"; fi
  done
}
failing_orvane() {
  blocked_destination
  settle_disk
  orvane fail.orvane copy "$fail_tree" "$dest_o"
}
sorting_orvane() {
  fresh "$dest_b"
  settle_disk
  orvane fail.sorted copy "$fail_tree" "$dest_b"
}
note "copy run, $fail_files files that all fail"
interleave "$reps" failing_orvane sorting_orvane
# Every item but those without extension (they go into the destination itself) failed, and the
# closing message said so.
fail_left=$(sed -n 's/^fail\.orvane: .* left=\([0-9]*\).*/\1/p' "$log" | tail -1)
fail_rooted=0
for g in "$scratch"/fail-groups/*.dir; do
  [[ -n $(< "$g") ]] || fail_rooted=$(tr -cd '\0' < "${g%.dir}.lst" | wc -c)
done
if ((fail_left != $(summary_of "$fail_tree" files) - fail_rooted)); then
  echo "run.sh: the failing run left $fail_left files, not every file with an extension" >&2
  exit 1
fi
rm -rf "$dest_o" "$dest_b" "$fail_tree"

# Large files ------------------------------------------------------------------------------------
load_groups "$scratch/big-groups"
big_orvane() {
  fresh "$dest_o"
  settle_disk
  orvane big.orvane copy "$big" "$dest_o"
}
big_cp() {
  fresh "$dest_b"
  settle_disk
  timed big.cp batched cp "$big" "$dest_b"
}
big_cp_keeping() {
  fresh "$dest_b"
  settle_disk
  timed big.cpkeep batched cp "$big" "$dest_b" "${cp_keeping[@]}"
}
note "copy run, $big_count files of $big_mib MiB"
interleave "$reps" big_orvane big_cp big_cp_keeping
[[ $(digest "$dest_o") == "$(digest "$dest_b")" ]] || { echo "run.sh: large copies differ" >&2; exit 1; }
rm -rf "$dest_o" "$dest_b"

# Moves ------------------------------------------------------------------------------------------
load_groups "$scratch/groups"
declare -A move_checked=()
# move_step ID WORK COMMAND...: a fresh copy of $move_tree in WORK (cp -a, untimed) and a fresh
# destination from $move_fresh (which sets move_dest), then the timed move: Orvane's (COMMAND
# "orvane") or the command's, given WORK and the destination. With move_sync=1 a baseline is also
# timed with a `sync -f` of the destination after it (ID + "sync"): the move crosses file systems,
# and Orvane flushes what it wrote before it removes a source. The first time for each ID, WORK
# must be left empty and the destination is checked by $move_check (given ID and the destination).
move_step() {
  local id=$1 work=$2 t0 t1 t2
  shift 2
  rm -rf "$work"
  cp -a "$move_tree" "$work"
  "$move_fresh" "$id"
  settle_disk
  if [[ $1 == orvane ]]; then
    orvane "$id" move "$work" "$move_dest"
  else
    t0=$EPOCHREALTIME
    "$@" "$work" "$move_dest"
    t1=$EPOCHREALTIME
    record "$id" "$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.6f", b-a}')"
    if ((move_sync)); then
      sync -f "$move_dest"
      t2=$EPOCHREALTIME
      record "${id}sync" "$(awk -v a="$t0" -v b="$t2" 'BEGIN{printf "%.6f", b-a}')"
    fi
  fi
  if [[ -z ${move_checked[$id]:-} ]]; then
    check_emptied "$work"
    "$move_check" "$id" "$move_dest"
    move_checked[$id]=1
  fi
  rm -rf "$work"
}
disk_dest() {  # ID: Orvane's destination or the baseline's, emptied
  if [[ $1 == *.orvane ]]; then move_dest=$dest_o; else move_dest=$dest_b; fi
  fresh "$move_dest"
}
move_tree=$tree move_fresh=disk_dest move_check=check_same move_sync=0
same_orvane() { move_step move.orvane "$scratch/work" orvane; }
same_mv() { move_step move.mv "$scratch/work" batched mv; }
note "move run on one file system, $files files"
interleave "$move_reps" same_orvane same_mv

cross_orvane() { move_step cross.orvane "$shm/work" orvane; }
cross_mv() { move_step cross.mv "$shm/work" batched mv; }
note "move run from $shm_parent to $tmp_parent, $files files"
move_sync=1
interleave "$cross_reps" cross_orvane cross_mv
rm -rf "$dest_o" "$dest_b"

# The scan-only tree and the list memory -----------------------------------------------------------
memory_tree=$tree
if ((scan_big)); then
  memory_tree="$scratch/scan-only"
  note "writing $scan_big empty files into $memory_tree"
  generate "$memory_tree" "" --files "$scan_big" --empty
  note "scan, $scan_big files"
  scan_section "scan.big" "$memory_tree" "$reps"
fi
note "list memory, $(summary_of "$memory_tree" files) files"
for ((m = 0; m < memory_runs; m++)); do
  orvane memory memory "$memory_tree"
  idle=${LAST_LINE#*idle_rss_kib=} idle=${idle%% *}
  peak=${LAST_LINE#*peak_kib=} peak=${peak%% *}
  path_bytes=${LAST_LINE#*path_bytes=} path_bytes=${path_bytes%% *}
  memory_items=${LAST_LINE#*items=} memory_items=${memory_items%% *}
  record memory.orvane "$(((peak - idle) * 1024))"
  record memory.paths "$path_bytes"
done
if ((scan_big)); then
  note "removing $memory_tree"
  rm -rf "$memory_tree"
fi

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

# --- Report -------------------------------------------------------------------------------------

# stats ID: "min median count" of the values recorded under ID.
stats() {
  awk -F'\t' -v id="$1" '$1 == id {print $2}' "$results" | sort -g |
    awk '{v[NR] = $1} END {
      if (NR == 0) { print "nan nan 0"; exit }
      m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.6f %.6f %d\n", v[1], m, NR }'
}
calc() { awk "BEGIN { printf \"$1\", $2 }"; }

# The command line that makes this report, as the report names it.
command="bash bench/run.sh"
((ci)) && command+=" --ci"
((ci)) || [[ $files == 100000 ]] || command+=" $files"

# The last report: docs/benchmarks.md as last committed (as it stands, outside a git checkout),
# or the report given by --against.
# Its median ratios, by measure and baseline, are compared with this run's when it was made by
# the same command line; other sizes give other ratios.
if [[ -n $against ]]; then
  last_report=$(cat "$against")
else
  last_report=$(git -C "$repo" show HEAD:docs/benchmarks.md 2> /dev/null ||
    cat "$repo/docs/benchmarks.md" 2> /dev/null || true)
fi
last_name=${against:-docs/benchmarks.md as last committed}
last_command=$(sed -n 's/^Made by `\([^`]*\)`.*/\1/p' <<< "$last_report" | head -1)
last_orvane=$(sed -n 's/^Made by .*, Orvane \([^)]*\)).*/\1/p' <<< "$last_report" | head -1)
last_date=$(sed -n 's/^Made by `[^`]*` (\([0-9-]*\),.*/\1/p' <<< "$last_report" | head -1)
declare -A last_ratio=()
if [[ -n $last_command && $last_command == "$command" ]]; then
  # The rows of the table of results: the measure, the baseline and the median ratio in bold.
  while IFS=$'\t' read -r key ratio; do
    last_ratio[$key]=$ratio
  done < <(awk -F'|' 'NF >= 13 && $9 ~ /^ *\*\*[0-9.]+\*\* *$/ {
      m = $2; b = $5; r = $9
      gsub(/^ +| +$/, "", m); gsub(/^ +| +$/, "", b); gsub(/[* ]/, "", r)
      print m "|" b "\t" r }' <<< "$last_report")
fi
# How much worse a median ratio may get against the last report before it is marked.
worse_percent=10
worse_limit=$(calc %.2f "1 + $worse_percent / 100")
worse_rows=()
worse_lines=()

rows=()
summary_lines=()
# row LABEL ORVANE_ID BASE_LABEL BASE_ID TARGET_OP TARGET [KIND [BYTES]]
# KIND: time (seconds; ratio Orvane/baseline), rate (MB/s of BYTES; ratio Orvane/baseline),
# memory (MiB; ratio Orvane/baseline).
row() {
  local label=$1 oid=$2 blabel=$3 bid=$4 op=$5 target=$6 kind=${7:-time} bytes=${8:-0}
  local omin omed n bmin bmed m ofmt rmin rmed met
  read -r omin omed n < <(stats "$oid")
  read -r bmin bmed m < <(stats "$bid")
  case $kind in
    time)
      ofmt=(
        "$(calc %.3f "$omin")" "$(calc %.3f "$omed")" "$(calc %.3f "$bmin")" "$(calc %.3f "$bmed")")
      rmin=$(calc %.2f "$omin / $bmin") rmed=$(calc %.2f "$omed / $bmed") ;;
    rate)
      # The fastest run is the minimum time; MB/s is 10^6 bytes per second.
      ofmt=("$(calc %.0f "$bytes / $omin / 1e6")" "$(calc %.0f "$bytes / $omed / 1e6")"
        "$(calc %.0f "$bytes / $bmin / 1e6")" "$(calc %.0f "$bytes / $bmed / 1e6")")
      rmin=$(calc %.2f "$bmin / $omin") rmed=$(calc %.2f "$bmed / $omed") ;;
    memory)
      ofmt=("$(calc %.1f "$omin / 1048576")" "$(calc %.1f "$omed / 1048576")"
        "$(calc %.1f "$bmin / 1048576")" "$(calc %.1f "$bmed / 1048576")")
      rmin=$(calc %.2f "$omin / $bmin") rmed=$(calc %.2f "$omed / $bmed") ;;
  esac
  met=$(awk -v r="$rmed" -v t="$target" -v op="$op" 'BEGIN {
    if (op != "<=" && op != ">=") print "—"; else print ((op == "<=" ? r <= t : r >= t) ? "met" : "missed") }')
  if [[ $met == "—" ]]; then op="" target="—"; fi
  # Against the last report: worse when Orvane's time (or memory) over the baseline's grew by
  # more than the limit; for MB/s, where the ratio is the baseline's time over Orvane's, when it
  # fell by as much.
  local last=${last_ratio["$label|$blabel"]:-} earlier="—" worse=""
  if [[ -n $last ]]; then
    earlier=$last
    worse=$(awk -v now="$rmed" -v last="$last" -v kind="$kind" -v limit="$worse_limit" 'BEGIN {
      if (now + 0 <= 0 || last + 0 <= 0) exit
      grown = kind == "rate" ? last / now : now / last
      if (grown > limit) printf "%.0f", (grown - 1) * 100 }')
  fi
  if [[ -n $worse ]]; then
    earlier="$last, now **$worse % worse**"
    worse_rows+=("| $label | $blabel | $last | $rmed | $worse % |")
    worse_lines+=("$(printf '%-40s against %-32s  ratio %s, last report %s: %s %% worse' \
      "$label" "$blabel" "$rmed" "$last" "$worse")")
  fi
  rows+=("| $label | ${ofmt[0]} | ${ofmt[1]} | $blabel | ${ofmt[2]} | ${ofmt[3]} | $rmin | **$rmed** | $op $target | $met | $earlier | $n+$m |")
  local verdict="$op $target: $met"
  [[ -n $op ]] || verdict="no target"
  summary_lines+=("$(printf '%-40s Orvane %8s / %-8s  %-32s %8s / %-8s  ratio %s / %s  (%s)' \
    "$label" "${ofmt[0]}" "${ofmt[1]}" "$blabel" "${ofmt[2]}" "${ofmt[3]}" "$rmin" "$rmed" "$verdict")")
}

big_bytes=$(summary_of "$big" data_bytes)
# The targets are the best the code has shown, never looser: the scan is held to `find`, which
# makes the same getdents64 calls and is its floor (about even in the report on ed635d3: 1.00
# and 0.97); every other target is the best median ratio in the reports measured with this
# benchmark's present steps (those of 78cac0d, 90546f0 and ac13e42), except the move onto exFAT,
# whose target stays below what it has shown (limits.md says what holds it back).
row "scan, $files files (s)" scan.main.orvane '`find -type f`' scan.main.find "<=" 1.0
if ((scan_big)); then
  row "scan, $scan_big files (s)" scan.big.orvane '`find -type f`' scan.big.find "<=" 1.0
fi
row "copy run, $files files (s)" copy.orvane 'batched `cp -t`' copy.cp "<=" 1.0
row "copy run, $files files (s)" copy.orvane 'batched `cp --preserve=mode,timestamps -t`' copy.cpkeep "" ""
row "copy run, $files files, 90 % sharing names (s)" same.orvane 'Orvane, unique names' same.unique "" ""
row "copy run, $fail_files files, all failing (s)" fail.orvane 'Orvane, all sorted' fail.sorted "<=" 0.40
row "copy run, $big_count × $big_mib MiB (MB/s)" big.orvane '`cp -t`' big.cp ">=" 1.28 rate "$big_bytes"
row "copy run, $big_count × $big_mib MiB (MB/s)" big.orvane '`cp --preserve=mode,timestamps -t`' big.cpkeep "" "" rate "$big_bytes"
row "move run, one file system (s)" move.orvane 'batched `mv -t`' move.mv "<=" 0.66
row "move run, tmpfs to disk (s)" cross.orvane 'batched `mv -t`' cross.mv "" ""
row "move run, tmpfs to disk (s)" cross.orvane 'batched `mv -t`, then `sync -f`' cross.mvsync "<=" 0.82
row "list memory, $memory_items items (MiB)" memory.orvane 'bytes of the paths' memory.paths "<=" 1.23 memory
if [[ -z $exfat_why ]]; then
  row "copy run onto exFAT (FUSE), $exfat_files files (s)" excopy.orvane 'batched `cp -t`' excopy.cp "" ""
  row "copy run onto exFAT (FUSE), $exfat_files files (s)" excopy.orvane 'batched `cp --preserve=mode,timestamps -t`' excopy.cpkeep "<=" 1.13
  row "move run disk to exFAT (FUSE) (s)" exmove.orvane 'batched `mv -t`' exmove.mv "<=" 1.5
  row "move run disk to exFAT (FUSE) (s)" exmove.orvane 'batched `mv -t`, then `sync -f`' exmove.mvsync "" ""
fi

echo
echo "Orvane min / median against the baseline's min / median (ratio: min / median)"
printf '%s\n' "${summary_lines[@]}"
echo
if ((${#last_ratio[@]} == 0)); then
  echo "Not compared with the last report (made by \`${last_command:-nothing}\`, this run by \`$command\`)"
elif ((${#worse_lines[@]} == 0)); then
  echo "Against the last report (Orvane $last_orvane): no median ratio is more than $worse_percent % worse"
else
  echo "Against the last report (Orvane $last_orvane): ${#worse_lines[@]} median ratios more than $worse_percent % worse"
  printf '%s\n' "${worse_lines[@]}"
fi

# --- docs ---------------------------------------------------------------------------------------

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
mem_gib=$(awk '/MemTotal/ {printf "%.0f", $2 / 1048576}' /proc/meminfo)
fs_of() { findmnt -no FSTYPE,SOURCE,OPTIONS -T "$1" | head -1 | awk '{printf "%s (%s, %s)", $1, $2, $3}'; }
fs_tmp=$(fs_of "$scratch")
fs_shm=$(fs_of "$shm")
commit=$(git -C "$repo" rev-parse --short HEAD 2> /dev/null || echo unknown)
git -C "$repo" diff --quiet HEAD -- platform sorting window 2> /dev/null || commit="$commit with local changes"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt" 2> /dev/null)
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:FILEPATH=//p' "$build/CMakeCache.txt" 2> /dev/null)
qt_version=$(dpkg-query -W -f='${Version}' libqt6core6 2> /dev/null || echo "?")
elapsed=$(calc %.0f "$EPOCHREALTIME - $started")

mkdir -p "$(dirname "$out")"
{
  echo "# Benchmarks"
  echo
  echo "Made by \`$command\` ($(date -u +%Y-%m-%d), ${elapsed} s, Orvane $commit). Orvane runs"
  echo "through the real window (启动窗口, offscreen) with its two dialogs answered by stand-ins;"
  echo "each step is repeated, Orvane and its baseline taking turns, and every figure below comes"
  echo "from that one invocation. The ratio is Orvane over the baseline (for MB/s, the baseline's"
  echo "time over Orvane's); a target is judged on the median ratio. No test checks any of this."
  echo
  echo "| Measure | Orvane min | Orvane median | Baseline | min | median | ratio (min) | ratio (median) | target | | last report | runs |"
  echo "| --- | ---: | ---: | --- | ---: | ---: | ---: | ---: | --- | --- | --- | --- |"
  printf '%s\n' "${rows[@]}"
  echo
  echo "For MB/s the \"min\" columns hold the fastest run. The memory is the peak resident size while"
  echo "the list box fills and shows its rows, less the resident size of the idle window, against"
  echo "the bytes of the listed paths ($(summary_of "$memory_tree" files) files, each path with the"
  echo "$(( ${#memory_tree} + 1 ))-byte prefix \`$memory_tree/\`). Runs: repetitions of Orvane + of the baseline."
  echo
  echo "## Against the last report"
  echo
  if ((${#last_ratio[@]} == 0)); then
    echo "Not compared: the last report ($last_name) was made by \`${last_command:-nothing}\`,"
    echo "this report by \`$command\`, whose figures are not the same measures."
  else
    echo "Each median ratio against the same one in the last report ($last_name: Orvane"
    echo "$last_orvane, $last_date), in the column \"last report\". A ratio more than $worse_percent % worse"
    echo "than there (for MB/s: that much lower, Orvane's time against the baseline's that much longer)"
    echo "is marked. Nothing fails on it: the machine's load alone moves some figures by about as"
    echo "much, so it is for whoever commits this report to look into before they do."
    echo
    if ((${#worse_rows[@]} == 0)); then
      echo "No median ratio is more than $worse_percent % worse than in the last report."
    else
      echo "| Measure | Baseline | last report | now | worse by |"
      echo "| --- | --- | ---: | ---: | ---: |"
      printf '%s\n' "${worse_rows[@]}"
    fi
  fi
  echo
  echo "## What was measured"
  echo
  echo "- **Trees** (\`orvane_bench_tree\`, seed $seed): $(summary_of "$tree" files) files in"
  echo "  $(summary_of "$tree" folders) folders, $(calc %.0f "$(summary_of "$tree" data_bytes) / 1048576") MiB, files at depths 1 to 8:"
  echo "  $(summary_of "$tree" files_at_depth); $(summary_of "$tree" groups) folders of extension in the destination."
  echo "  Sizes 0 to 8 KiB (6 % empty), extensions in upper and lower case, none, several dots,"
  echo "  dotfiles, spaces, UTF-8 and Latin-1 bytes in names."
  if ((scan_big)); then
    echo "  The scan-only tree has $scan_big empty files of the same kinds in"
    echo "  $(summary_of "$memory_tree" folders) folders (neither Orvane's scan nor \`find -type f\` reads a file's"
    echo "  size or contents). The large-file tree: $big_count × $big_mib MiB in one folder."
  else
    echo "  The large-file tree: $big_count × $big_mib MiB in one folder."
  fi
  echo "- **Scan**: click 提取文件名 until the list box has laid out and painted its rows, against"
  echo "  \`find SRC -type f > /dev/null\`; the tree is warm (one run of each first, untimed)."
  echo "- **Copy run**: click 立即开始分类 into a fresh destination, against one \`mkdir -p\` of all"
  echo "  folders and one \`xargs -0 cp -t FOLDER\` per folder of extension, and the same with"
  echo "  \`cp --preserve=mode,timestamps\`, which keeps what Orvane keeps (mode and times): the"
  echo "  first baseline shows what the whole run costs, the second what goes beyond that promise."
  echo "  Every destination is compared with Orvane's (names and sizes) once. Before every step, \`sync -f\` writes back what the step"
  echo "  before left (untimed)."
  echo "- **Copy run, shared names**: the copy run of a tree of $files files in which 90 % take one"
  echo "  of 24 common names (copyright, Makefile, IMG_0001.JPG ...), against Orvane's own copy run"
  echo "  of the tree with unique names: $same_numbered of the $same_sorted files went under"
  echo "  numbered names, each found from the next free number kept per target, not by probing."
  echo "- **Copy run, all failing**: the copy run of a tree of $fail_files files into a destination"
  echo "  where a file stands at the name of every extension's folder, so that every item with an"
  echo "  extension fails the same way ($fail_left files, each named in the closing message's details),"
  echo "  against the same run into an empty destination, where every file is sorted."
  echo "- **Move run**: the same with the check box ticked and \`mv -t\`, each on a fresh copy of the"
  echo "  tree (\`cp -a\`, untimed): on one file system, and from tmpfs to the disk, where Orvane"
  echo "  copies, flushes the target file system (\`syncfs\`, once every $batch_files files or $batch_bytes) and"
  echo "  only then removes the sources, while \`mv\` removes each source right after its copy and"
  echo "  flushes nothing; \`mv -t\` followed by one \`sync -f\` shows how much of the difference the"
  echo "  flushing is."
  if [[ -z $exfat_why ]]; then
    echo "- **exFAT**: the copy and the move run from the disk onto exFAT mounted through FUSE"
    echo "  (exfat-fuse $(dpkg-query -W -f='${Version}' exfat-fuse 2> /dev/null), a 1 GiB image on a loop device, made afresh by"
    echo "  \`mkfs.exfat\` before every step, untimed), $exfat_files files of the same kinds with UTF-8 names only"
    echo "  ($(calc %.0f "$(summary_of "$ex_tree" data_bytes) / 1048576") MiB), against batched \`cp -t\`, \`cp --preserve=mode,timestamps -t\` and \`mv -t\`; $exfat_reps repetitions. The"
    echo "  destinations are compared by names (without case: exFAT ignores it) and sizes once."
    echo "  The move copies across file systems: Orvane flushes each copy (\`fsync\` through the"
    echo "  descriptor it wrote the copy with, after its batch of up to $batch_open_copies copies: a \`syncfs\` does"
    echo "  not reach what a FUSE driver writes) before it removes its source, so \`mv -t\` then"
    echo "  \`sync -f\` is shown too."
  else
    echo "- **exFAT**: not measured in this run ($exfat_why)."
  fi
  echo "- **Timing**: Orvane's figure is the click handler (plus, for the scan, the event loop"
  echo "  until the rows are shown), timed inside the process, so the start of Qt is not in it; a"
  echo "  baseline's figure is its whole command line, its process starts included."
  echo
  if [[ -s ${requests:-} ]]; then
    echo "## FUSE requests per file"
    echo
    echo "What the exFAT driver is asked for each file a run copies or moves onto it, counted from"
    echo "exfat-fuse's debug output (\`bench/fuse_requests.sh\`; counts, not times: the load of the"
    echo "machine does not move them)."
    echo
    cat "$requests"
    echo
  fi
  echo "## Machine"
  echo
  echo "- CPU: $cpu, $(nproc) cores; $mem_gib GiB of memory; Linux $(uname -r)"
  echo "- Disk scratch: \`$scratch\` on $fs_tmp"
  echo "- Second file system: \`$shm\` on $fs_shm"
  echo "- Load average (1, 5, 15 min) at the start $load_at_start, at the end $load_at_end: another"
  echo "  build may run on the same two cores, and every \`sync -f\` flushes its files too."
  echo "- Build $build_type, $("$compiler" --version 2> /dev/null | head -1); Qt $qt_version;"
  echo "  $(cp --version | head -1), $(find --version | head -1)"
  echo
  sed -e "s/{batch_files}/$batch_files/g" -e "s/{batch_bytes}/$batch_bytes/g" \
    -e "s/{batch_open_copies}/$batch_open_copies/g" "$here/limits.md"
} > "$out"
echo
echo "Written to $out"
