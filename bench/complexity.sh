#!/usr/bin/env bash
# Checks that no hostile input makes csvmerge slow out of proportion: merges
# each input shape of bench/complexity_gen.cc (runs of prefix operators, deep
# brackets, long displays, strings, escapes and numbers, texts for the shared
# string table, many files whose titles collide, a record of big fields) at
# 64 KiB and at 1 MiB, and prints for each the CPU time of the merge less that
# of a merge of one tiny file (start, listing, save), the ratio 1 MiB / 64 KiB
# of those (16 for a linear path, far above for a quadratic one: 256), the
# wall time and peak memory at 1 MiB, and how the merge ended there (saved,
# or the ERROR line). CPU time, as a busy machine disturbs it far less than
# wall time; medians of the runs. A ratio is shown only where the 64 KiB
# work takes 5 ms at least: below that the timing is mostly noise, and the
# 1 MiB time alone tells the cost. The inputs are written to /dev/shm where
# it exists, so that the save's flush to disk costs nothing.
#
#   bench/complexity.sh [SHAPE...]      (all shapes by default;
#                                        bench/out/build/complexity_gen --list)
#   BENCH_RUNS=N      runs per shape and size (default 3)
#   BENCH_TIMEOUT=S   a run taking longer is stopped (default 300)
#   CSVMERGE=PATH     time this executable instead of building bench/out/tool/csvmerge
#   BENCH_WORK=DIR    write the inputs below DIR
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

runs=${BENCH_RUNS:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive number" >&2; exit 2; }
limit=${BENCH_TIMEOUT:-300}
[[ "$limit" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_TIMEOUT must be a positive number" >&2; exit 2; }

bench_install_packages
bench_build_tool
cmake -S bench -B "$bench_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bench_build" --target complexity_gen time_tool -j2 >/dev/null
gen=$bench_build/complexity_gen
timer=$bench_build/time_tool

shapes=("$@")
if [ ${#shapes[@]} -eq 0 ]; then
  mapfile -t shapes < <("$gen" --list | cut -f1)
fi

if [ -n "${BENCH_WORK:-}" ]; then
  work=$(realpath "$BENCH_WORK")/csvmerge-complexity
elif [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=/dev/shm/csvmerge-complexity-$$
else
  work=$PWD/$bench_out/complexity
fi
log=$work/run
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

# time_merge FOLDER: merges the folder, answering the prompts; prints
# "wall_s cpu_s peak_kb outcome", the outcome being "saved" or the ERROR
# message, and removes the workbook.
time_merge() {
  local folder=$1 wall cpu kb status outcome
  rm -f "$folder"/*.xlsx
  read -r wall cpu kb status < <("$timer" "$limit" "$log.out" "$tool" "$folder")
  if [ "$status" = 124 ]; then
    outcome="stopped after $limit s"
  elif grep -q 'The path of the output files' "$log.out"; then
    outcome=saved
  else
    outcome=$(grep -o 'ERROR：.*' "$log.out" | head -n 1 | cut -c 1-72)
    [ -n "$outcome" ] || outcome="exit status $status"
  fi
  rm -f "$folder"/*.xlsx
  echo "$wall $cpu $kb $outcome"
}

# Other work on the machine skews the times: the load averages go with the table.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
declare -A wall cpu kb outcome
# The fixed cost of a merge: one file of one field.
base_folder=$work/baseline
mkdir -p "$base_folder"
echo 1 >"$base_folder/x.csv"
all_c=()
for ((run = 1; run <= runs; run++)); do
  read -r _ c _ < <(time_merge "$base_folder")
  all_c+=("$c")
done
base=$(bench_median "${all_c[@]}")

for shape in "${shapes[@]}"; do
  for bytes in 65536 1048576; do
    folder=$work/$shape-$bytes
    rm -rf "$folder"
    mkdir -p "$folder"
    "$gen" "$shape" "$folder" "$bytes"
    bench_warm "$folder"
    all_w=() all_c=() all_kb=()
    for ((run = 1; run <= runs; run++)); do
      echo "$shape at $bytes bytes: run $run of $runs" >&2
      read -r w c k o < <(time_merge "$folder")
      all_w+=("$w") all_c+=("$c") all_kb+=("$k")
      outcome[$shape.$bytes]=$o
      # A stalled shape is not run again.
      [[ "$o" != stopped* ]] || break
    done
    wall[$shape.$bytes]=$(bench_median "${all_w[@]}")
    cpu[$shape.$bytes]=$(bench_median "${all_c[@]}")
    kb[$shape.$bytes]=$(bench_median "${all_kb[@]}")
    rm -rf "$folder"
  done
done

# Milliseconds of CPU time less the fixed cost, never below zero.
net_ms() { awk -v t="$1" -v b="$base" 'BEGIN { d = (t - b) * 1000; printf "%.1f\n", d < 0 ? 0 : d }'; }

echo
echo "csvmerge ($tool); medians of $runs runs; $(date '+%Y-%m-%d %H:%M')"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "inputs in $work; CPU ms less $(awk -v b="$base" 'BEGIN { printf "%.1f", b * 1000 }') ms, the CPU time of a merge of one tiny file"
echo
printf '| %-18s | %10s | %10s | %7s | %9s | %8s | %s\n' shape "64 KiB ms" "1 MiB ms" ratio \
  "1 MiB s" "peak MB" "outcome at 1 MiB"
printf '|--------------------|------------|------------|---------|-----------|----------|------------------\n'
for shape in "${shapes[@]}"; do
  small=$(net_ms "${cpu[$shape.65536]}") big=$(net_ms "${cpu[$shape.1048576]}")
  ratio=$(awk -v a="$big" -v b="$small" 'BEGIN { if (b < 5) print "-"; else printf "%.1f\n", a / b }')
  printf '| %-18s | %10s | %10s | %7s | %9.2f | %8.1f | %s\n' "$shape" "$small" "$big" "$ratio" \
    "${wall[$shape.1048576]}" "$(awk -v k="${kb[$shape.1048576]}" 'BEGIN { print k / 1024 }')" \
    "${outcome[$shape.1048576]}"
done
echo
echo "ratio -: the work at 64 KiB takes under 5 ms of CPU, too little to time; the 1 MiB time tells its cost"
