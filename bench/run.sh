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
# This script runs the steps on the disk and tmpfs; bench/exfat.sh (the runs onto exFAT) and
# bench/report.sh (the figures, the comparison and docs/benchmarks.md) are sourced at its end.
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

# exFAT through FUSE, then the report ---------------------------------------------------------------
# shellcheck source=bench/exfat.sh
source "$repo/bench/exfat.sh"
# shellcheck source=bench/report.sh
source "$repo/bench/report.sh"
