# What run.sh and fuse_requests.sh share, sourced by both: building the benchmark programs, what
# exFAT through FUSE needs, and the command-line baselines (the files of a generated tree carried
# into their destination folders by `cp` or `mv`, batched as a person would: one
# `xargs -0 TOOL -t FOLDER` per folder of the destination).

# bench_programs SCRIPT REPO BUILD BUILD_FIRST: sets generator and window to the benchmark
# programs in BUILD, configuring and building them first when BUILD_FIRST is 1; ends the script
# with a message when they are missing.
bench_programs() {
  local script=$1 repo=$2 build=$3 build_first=$4 program
  if ((build_first)); then
    [[ -f $build/CMakeCache.txt ]] ||
      cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
    cmake --build "$build" --target orvane_bench_tree orvane_bench_window > /dev/null
  fi
  generator="$build/bench/orvane_bench_tree"
  window="$build/bench/orvane_bench_window"
  for program in "$generator" "$window"; do
    [[ -x $program ]] || { echo "$script: $program is missing; build it first" >&2; exit 1; }
  done
}

# exfat_missing: why exFAT cannot be mounted through FUSE here, or nothing when it can.
exfat_missing() {
  if (($(id -u) != 0)); then
    echo "mounting needs root"
  elif ! command -v mkfs.exfat > /dev/null || ! command -v mount.exfat-fuse > /dev/null ||
    ! command -v losetup > /dev/null; then
    echo "exfatprogs, exfat-fuse or losetup is not installed"
  elif [[ ! -e /dev/fuse || ! -e /dev/loop-control ]]; then
    echo "no /dev/fuse or no loop devices"
  fi
}

# What Orvane keeps of a copied file beyond its bytes, asked of `cp`: the fair baseline for what
# that promise costs (ownership, which `cp -p` keeps too, is not among it).
cp_keeping=(--preserve=mode,timestamps)

# load_groups GROUPS: the groups of a tree (orvane_bench_tree --groups GROUPS): for each folder
# of the destination, its name (group_dirs) and the list of its files (group_lists).
load_groups() {
  group_dirs=() group_lists=()
  local g
  for g in "$1"/*.lst; do
    group_dirs+=("$(< "${g%.lst}.dir")")
    group_lists+=("$g")
  done
}

# batched TOOL TREE DEST [OPTION...]: the files of each group by one `xargs -0 TOOL OPTION... -t
# FOLDER`, after one mkdir of all the folders.
batched() {
  local tool=$1 tree=$2 dest=$3 i targets=()
  shift 3
  for i in "${!group_dirs[@]}"; do targets+=("$dest${group_dirs[i]:+/${group_dirs[i]}}"); done
  (
    cd "$tree"
    mkdir -p -- "${targets[@]}"
    for i in "${!group_lists[@]}"; do
      xargs -0 "$tool" "$@" -t "${targets[i]}" < "${group_lists[i]}"
    done
  )
}
