#!/usr/bin/env bash
# Times csvmerge against the reference merger (bench/reference, libxlsxwriter in
# constant-memory mode) on generated corpora and prints, for each corpus, the
# medians of wall time, peak memory and output size, and the median of the
# pairwise ratios ours/reference.
#
#   bench/run.sh [CORPUS...]    CORPUS: mixed numeric unique_text many_files literals
#                               (all of them by default)
#   BENCH_PAIRS=N               runs of each program per corpus (default 5), interleaved
#   CSVMERGE=PATH               time this executable instead of building bench/out/tool/csvmerge
#
# Then checks each corpus against its targets (ratios ours/reference):
#   mixed        at most 0.125 of the time (8 times faster), 0.95 of the output,
#                and a peak memory of at most 64 MiB
#   the others   at most 0.25 of the time (4 times faster), 1.00 of the output
# Exit status: 0 when every target is met, 3 when one is missed, 1 when a
# program failed.
#
# Installs g++, cmake, pkg-config, time and libxlsxwriter-dev when missing. The
# corpora are generated once into bench/out/corpora; every run's numbers go to
# bench/out/results/DATE.tsv as well.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

corpus_names=(mixed numeric unique_text many_files literals)
pairs=${BENCH_PAIRS:-5}
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_PAIRS must be a positive number" >&2; exit 2; }
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${corpus_names[@]}")
for name in "${selected[@]}"; do
  [[ " ${corpus_names[*]} " == *" $name "* ]] ||
    { echo "bench: unknown corpus '$name' (known: ${corpus_names[*]})" >&2; exit 2; }
done

bench_install_packages
bench_build_tool
bench_build_programs
# The reference keeps one temporary file open per worksheet.
[ "$(ulimit -n)" -ge 4096 ] || ulimit -n 4096

for name in "${selected[@]}"; do
  bench_make_corpus "$name" "$PWD/$bench_out/corpora/$name"
done

# Other work on the machine skews the times: the load averages go with the table.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
mkdir -p "$bench_out/results"
results=$bench_out/results/$(date +%Y-%m-%d-%H%M%S).tsv
printf 'corpus\tpair\tprogram\tseconds\tpeak_kb\toutput_bytes\n' >"$results"

# Prints $1 / $2 with one decimal: kilobytes or bytes as megabytes.
mb() { awk -v v="$1" -v d="$2" 'BEGIN { printf "%.1f", v / d }'; }

# The targets of a corpus: time ratio, output ratio, peak memory in MiB ("-": none).
targets() {
  case $1 in
    mixed) echo "0.125 0.95 64" ;;
    *) echo "0.25 1.00 -" ;;
  esac
}

# check WHAT VALUE LIMIT [UNIT]: adds one target's verdict to $verdict and
# counts it in $missed when it is missed.
missed=0
check() {
  local outcome=met
  if [ "$2" = - ] || awk -v v="$2" -v l="$3" 'BEGIN { exit !(v > l) }'; then
    outcome=MISSED
    missed=$((missed + 1))
  fi
  verdict+="$(printf '; %s %s%s (at most %s%s) %s' "$1" "$2" "${4:-}" "$3" "${4:-}" "$outcome")"
}

rows=()
verdicts=()
any_failed=""
for name in "${selected[@]}"; do
  folder=$PWD/$bench_out/corpora/$name
  bench_warm "$folder"
  ours_s=() ours_kb=() ours_b=() ref_s=() ref_kb=() ref_b=() r_s=() r_kb=() r_b=()
  failed=""
  for ((pair = 1; pair <= pairs; pair++)); do
    echo "$name: pair $pair of $pairs" >&2
    # Alternate which program goes first, so that neither always runs second.
    order=(tool reference)
    ((pair % 2)) || order=(reference tool)
    for program in "${order[@]}"; do
      if ! result=$("bench_run_$program" "$folder"); then
        failed=$program
        break 2
      fi
      read -r s kb b <<<"$result"
      printf '%s\t%d\t%s\t%s\t%s\t%s\n' "$name" "$pair" "$program" "$s" "$kb" "$b" >>"$results"
      if [ "$program" = tool ]; then
        ours_s+=("$s") ours_kb+=("$kb") ours_b+=("$b")
      else
        ref_s+=("$s") ref_kb+=("$kb") ref_b+=("$b")
      fi
    done
    r_s+=("$(bench_ratio "${ours_s[-1]}" "${ref_s[-1]}" 4)")
    r_kb+=("$(bench_ratio "${ours_kb[-1]}" "${ref_kb[-1]}" 4)")
    r_b+=("$(bench_ratio "${ours_b[-1]}" "${ref_b[-1]}" 4)")
  done
  input_mb=$(awk -v b="$(bench_input_bytes "$folder")" 'BEGIN { printf "%.1f", b / 1e6 }')
  if [ -n "$failed" ]; then
    rows+=("$(printf '| %-11s | %8s | %s failed: see the messages above |' "$name" "$input_mb" \
      "$([ "$failed" = tool ] && echo csvmerge || echo "the reference")")")
    any_failed=1
    continue
  fi
  rows+=("$(printf '| %-11s | %8s | %7.2f | %7.2f | %5s | %7s | %7s | %5s | %7s | %7s | %5s |' \
    "$name" "$input_mb" \
    "$(bench_median "${ours_s[@]}")" "$(bench_median "${ref_s[@]}")" \
    "$(bench_fixed2 "$(bench_median "${r_s[@]}")")" \
    "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$(mb "$(bench_median "${ref_kb[@]}")" 1024)" \
    "$(bench_fixed2 "$(bench_median "${r_kb[@]}")")" \
    "$(mb "$(bench_median "${ours_b[@]}")" 1e6)" "$(mb "$(bench_median "${ref_b[@]}")" 1e6)" \
    "$(bench_fixed2 "$(bench_median "${r_b[@]}")")")")
  read -r time_limit output_limit peak_limit <<<"$(targets "$name")"
  verdict=""
  check time "$(bench_fixed3 "$(bench_median "${r_s[@]}")")" "$time_limit"
  check output "$(bench_fixed3 "$(bench_median "${r_b[@]}")")" "$output_limit"
  [ "$peak_limit" = - ] || check peak "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$peak_limit" " MiB"
  verdicts+=("$name: ${verdict#; }")
done

echo
echo "csvmerge ($tool) against the reference; medians of $pairs interleaved pairs; $(date '+%Y-%m-%d %H:%M')"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "ratio: median of the per-pair ratios ours/reference. Peak memory: maximum resident set, MiB; sizes: MB (10^6 bytes)."
echo
printf '| %-11s | %8s | %7s | %7s | %5s | %7s | %7s | %5s | %7s | %7s | %5s |\n' \
  corpus "input MB" "time s" "ref s" ratio "peak MB" "ref MB" ratio "out MB" "ref MB" ratio
printf '|-------------|----------|---------|---------|-------|---------|---------|-------|---------|---------|-------|\n'
printf '%s\n' "${rows[@]}"
echo
echo "Targets (ratios ours/reference, medians of the pairs):"
printf '  %s\n' "${verdicts[@]}"
echo
echo "Raw numbers: $results"
[ -z "$any_failed" ] || exit 1
if [ "$missed" -gt 0 ]; then
  echo "bench: $missed target(s) missed" >&2
  exit 3
fi
