#!/usr/bin/env bash
# Checks that no hostile input makes csvmerge slow out of proportion: merges
# each input shape of bench/complexity_gen.cc (runs of prefix operators, deep
# brackets, long displays, strings, escapes and numbers, texts for the shared
# string table, many files whose titles collide, a record of big fields) at
# 64 KiB and at 1 MiB, and prints the median wall times, the ratio 1 MiB /
# 64 KiB (16 for a linear path, far above for a quadratic one: 256), the peak
# memory at 1 MiB and how the merge ended there (saved, or the ERROR line).
# The ratio is taken of the times less that of a merge of one tiny file
# (start, listing, save), which would otherwise hide a quadratic path in a
# small ratio. The inputs are written to /dev/shm where it exists, so that
# the save's flush to disk does not swamp the times.
#
#   bench/complexity.sh [SHAPE...]      (all shapes by default;
#                                        bench/out/build/complexity_gen --list)
#   BENCH_RUNS=N      runs per shape and size (default 3)
#   BENCH_TIMEOUT=S   a run taking longer is stopped and shown as ">S" (default 300)
#   CSVMERGE=PATH     time this executable instead of building build/csvmerge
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
cmake --build "$bench_build" --target complexity_gen -j2 >/dev/null
gen=$bench_build/complexity_gen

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
# "seconds peak_kb outcome", the outcome being "saved" or the ERROR message,
# and removes the workbook.
time_merge() {
  local folder=$1 start end status=0 outcome
  rm -f "$folder"/*.xlsx
  start=$EPOCHREALTIME
  printf '%s\n\n' "$folder" |
    /usr/bin/time -f '%M' -o "$log.time" timeout "$limit" "$tool" >"$log.out" 2>"$log.err" ||
    status=$?
  end=$EPOCHREALTIME
  if [ "$status" = 124 ]; then
    outcome="stopped after $limit s"
  elif grep -q 'The path of the output files' "$log.out"; then
    outcome=saved
  else
    outcome=$(grep -o 'ERROR：.*' "$log.out" | head -n 1 | cut -c 1-72)
    [ -n "$outcome" ] || outcome="exit status $status"
  fi
  rm -f "$folder"/*.xlsx
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(tail -n 1 "$log.time") $outcome"
}

# Other work on the machine skews the times: the load averages go with the table.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
declare -A secs kb outcome
# The fixed cost of a merge: one file of one field.
base_folder=$work/baseline
mkdir -p "$base_folder"
echo 1 >"$base_folder/x.csv"
all_s=()
for ((run = 1; run <= runs; run++)); do
  read -r s _ < <(time_merge "$base_folder")
  all_s+=("$s")
done
base=$(bench_median "${all_s[@]}")

for shape in "${shapes[@]}"; do
  for bytes in 65536 1048576; do
    folder=$work/$shape-$bytes
    rm -rf "$folder"
    mkdir -p "$folder"
    "$gen" "$shape" "$folder" "$bytes"
    bench_warm "$folder"
    all_s=() all_kb=()
    for ((run = 1; run <= runs; run++)); do
      echo "$shape at $bytes bytes: run $run of $runs" >&2
      read -r s k o < <(time_merge "$folder")
      all_s+=("$s") all_kb+=("$k")
      outcome[$shape.$bytes]=$o
      # A stalled shape is not run again.
      [[ "$o" != stopped* ]] || break
    done
    secs[$shape.$bytes]=$(bench_median "${all_s[@]}")
    kb[$shape.$bytes]=$(bench_median "${all_kb[@]}")
    rm -rf "$folder"
  done
done

echo
echo "csvmerge ($tool); medians of $runs runs; $(date '+%Y-%m-%d %H:%M')"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "inputs in $work; a merge of one tiny file takes $(bench_fixed2 "$base") s, less which the ratio is taken"
echo
printf '| %-18s | %9s | %9s | %7s | %8s | %s\n' shape "64 KiB s" "1 MiB s" ratio "peak MB" "outcome at 1 MiB"
printf '|--------------------|-----------|-----------|---------|----------|------------------\n'
# A time less the fixed cost, never below a millisecond.
net() { awk -v t="$1" -v b="$base" 'BEGIN { d = t - b; print (d < 0.001 ? 0.001 : d) }'; }
for shape in "${shapes[@]}"; do
  small=${secs[$shape.65536]} big=${secs[$shape.1048576]}
  printf '| %-18s | %9.3f | %9.3f | %7s | %8.1f | %s\n' "$shape" "$small" "$big" \
    "$(bench_ratio "$(net "$big")" "$(net "$small")")" \
    "$(awk -v k="${kb[$shape.1048576]}" 'BEGIN { print k / 1024 }')" "${outcome[$shape.1048576]}"
done
