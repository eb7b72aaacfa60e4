# The command-line baselines of the benchmarks, sourced by run.sh and fuse_requests.sh: the files
# of a generated tree carried into their destination folders by `cp` or `mv`, batched as a person
# would (one `xargs -0 TOOL -t FOLDER` per folder of the destination).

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
