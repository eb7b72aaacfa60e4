# shellcheck shell=bash
# Part of bench/run.sh, sourced by it after the runs on the disk, with its variables and
# functions: the report: each measure's minimum and median against its baseline, the
# comparison with the last report, and docs/benchmarks.md with its prose.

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
