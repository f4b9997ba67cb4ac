#!/usr/bin/env bash
# Checks that csvmerge scales linearly: times the "mixed" corpus at 4 MB and at
# 40 MB (same generator and seed) and prints the medians of wall time and peak
# memory for each, and the ratio 10x/1x (10 for time means linear).
#
#   bench/linearity.sh
#   BENCH_RUNS=N      runs per size (default 3)
#   CSVMERGE=PATH     time this executable instead of building bench/out/tool/csvmerge
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

runs=${BENCH_RUNS:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive number" >&2; exit 2; }

bench_install_packages
bench_build_tool
bench_build_programs

# Other work on the machine skews the times: the load averages go with the table.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
sizes=(4 40)
declare -A secs kb rows
for megabytes in "${sizes[@]}"; do
  folder=$PWD/$bench_out/linearity/mixed_${megabytes}mb
  bench_make_corpus mixed "$folder" "$megabytes"
  bench_warm "$folder"
  all_s=() all_kb=()
  for ((run = 1; run <= runs; run++)); do
    echo "mixed ${megabytes} MB: run $run of $runs" >&2
    result=$(bench_run_tool "$folder")
    read -r s k _ <<<"$result"
    all_s+=("$s") all_kb+=("$k")
  done
  secs[$megabytes]=$(bench_median "${all_s[@]}")
  kb[$megabytes]=$(bench_median "${all_kb[@]}")
  rows[$megabytes]=$(wc -l <"$folder/mixed.csv")
done

echo
echo "csvmerge ($tool) on the mixed corpus; medians of $runs runs; $(date '+%Y-%m-%d %H:%M')"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo
printf '| %-8s | %9s | %7s | %9s |\n' size rows "time s" "peak MB"
printf '|----------|-----------|---------|-----------|\n'
for megabytes in "${sizes[@]}"; do
  printf '| %5s MB | %9s | %7.2f | %9.1f |\n' "$megabytes" "${rows[$megabytes]}" "${secs[$megabytes]}" \
    "$(awk -v k="${kb[$megabytes]}" 'BEGIN { print k / 1024 }')"
done
printf '| %-8s | %9s | %7s | %9s |\n' "10x/1x" "$(bench_ratio "${rows[40]}" "${rows[4]}")" \
  "$(bench_ratio "${secs[40]}" "${secs[4]}")" "$(bench_ratio "${kb[40]}" "${kb[4]}")"
