#!/usr/bin/env bash
# Merges the "mixed" corpus at 40 MB, 640 MB and 2560 MB of CSV and prints,
# for each size, the wall time, the time per MB, the peak memory and the
# output size; then checks the targets: at 640 MB and above a peak memory of
# at most 64 MiB, and a time per MB at most 1.25 times that of the smallest
# size (linear time; the margin is for the noise of a shared machine).
#
#   bench/scale.sh [MEGABYTES...]   the sizes (default: 40 640 2560); the
#                                   first is the baseline of the time per MB
#   BENCH_RUNS=N                    runs per size, the median counts (default 1)
#   CSVMERGE=PATH                   time this executable instead of building bench/out/tool/csvmerge
#
# A size is left out, and said so, when the disk has not room for its corpus
# and its workbook. The corpora stay in bench/out/scale (2560 MB is 2.5 GB):
# remove them with rm -r bench/out/scale.
# Exit status: 0 when every target is met, 3 when one is missed, 1 when a
# merge failed.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

runs=${BENCH_RUNS:-1}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive number" >&2; exit 2; }
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(40 640 2560)
for megabytes in "${sizes[@]}"; do
  [[ "$megabytes" =~ ^[1-9][0-9]*$ ]] || { echo "bench: '$megabytes' is not a size in MB" >&2; exit 2; }
done
peak_limit_mib=64
peak_from_mb=640
time_margin=1.25

bench_install_packages
bench_build_tool
bench_build_programs

# Room for a corpus of M megabytes that is not there yet, its workbook (smaller
# than the corpus) and 1 GB to spare, in MB.
room_for() {
  local folder=$1 megabytes=$2 need available
  need=$((megabytes * 2 + 1000))
  [ -f "$folder.done" ] && need=$((megabytes + 1000))
  mkdir -p "$bench_out/scale"
  available=$(df -Pm "$bench_out/scale" | awk 'NR == 2 { print $4 }')
  [ "$available" -ge "$need" ]
}

load_before=$(cut -d" " -f1-3 /proc/loadavg)
rows=()
verdicts=()
missed=0
base_per_mb=""
for megabytes in "${sizes[@]}"; do
  folder=$PWD/$bench_out/scale/mixed_${megabytes}mb
  if ! room_for "$folder" "$megabytes"; then
    rows+=("$(printf '| %7s | left out: the disk has not room for it |' "$megabytes")")
    verdicts+=("$megabytes MB: not run (disk)")
    continue
  fi
  bench_make_corpus mixed "$folder" "$megabytes"
  input_bytes=$(bench_input_bytes "$folder")
  all_s=() all_kb=() all_b=()
  for ((run = 1; run <= runs; run++)); do
    echo "mixed ${megabytes} MB: run $run of $runs" >&2
    # The page cache cannot hold the large corpora on every machine: the
    # time of a run includes reading the files, as a user's merge would.
    result=$(bench_run_tool "$folder") || exit 1
    read -r s kb b <<<"$result"
    all_s+=("$s") all_kb+=("$kb") all_b+=("$b")
  done
  secs=$(bench_median "${all_s[@]}")
  kb=$(bench_median "${all_kb[@]}")
  per_mb=$(awk -v s="$secs" -v b="$input_bytes" 'BEGIN { printf "%.5f", s / (b / 1e6) }')
  peak_mib=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
  [ -n "$base_per_mb" ] || base_per_mb=$per_mb
  growth=$(bench_ratio "$per_mb" "$base_per_mb")
  rows+=("$(printf '| %7s | %9.1f | %8.2f | %8.2f | %6s | %8s | %9.1f |' "$megabytes" \
    "$(awk -v b="$input_bytes" 'BEGIN { print b / 1e6 }')" "$secs" \
    "$(awk -v p="$per_mb" 'BEGIN { print p * 1000 }')" "$growth" "$peak_mib" \
    "$(awk -v b="$(bench_median "${all_b[@]}")" 'BEGIN { print b / 1e6 }')")")
  # A large size takes long on a busy machine: its row is shown as it comes.
  echo "${rows[-1]}" >&2
  verdict=""
  if ((megabytes >= peak_from_mb)); then
    outcome=met
    if awk -v v="$peak_mib" -v l="$peak_limit_mib" 'BEGIN { exit !(v > l) }'; then
      outcome=MISSED
      missed=$((missed + 1))
    fi
    verdict+="; peak $peak_mib MiB (at most $peak_limit_mib MiB) $outcome"
  fi
  if [ "$megabytes" = "${sizes[0]}" ]; then
    verdict+="; the baseline of the time per MB"
  else
    outcome=met
    if awk -v g="$growth" -v l="$time_margin" 'BEGIN { exit !(g > l) }'; then
      outcome=MISSED
      missed=$((missed + 1))
    fi
    verdict+="; time per MB $growth of the ${sizes[0]} MB one's (at most $time_margin) $outcome"
  fi
  verdicts+=("$megabytes MB: ${verdict#; }")
done

echo
echo "csvmerge ($tool) on the mixed corpus; medians of $runs run(s); $(date '+%Y-%m-%d %H:%M')"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "ms/MB: wall time per MB (10^6 bytes) of CSV; growth: that against the first size's."
echo
printf '| %7s | %9s | %8s | %8s | %6s | %8s | %9s |\n' size "input MB" "time s" "ms/MB" growth "peak MiB" "output MB"
printf '|---------|-----------|----------|----------|--------|----------|-----------|\n'
printf '%s\n' "${rows[@]}"
echo
echo "Targets:"
printf '  %s\n' "${verdicts[@]}"
if [ "$missed" -gt 0 ]; then
  echo "bench: $missed target(s) missed" >&2
  exit 3
fi
