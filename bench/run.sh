#!/usr/bin/env bash
# Times csvmerge, and its zlib-only build, against the reference merger
# (bench/reference, libxlsxwriter in constant-memory mode) on generated corpora
# and prints, for each corpus, the medians of wall time, peak memory and output
# size, and the median of the pairwise ratios ours/reference; then whether two
# runs of each build gave byte-identical workbooks.
#
#   bench/run.sh [CORPUS...]    CORPUS: mixed numeric unique_text text_heavy
#                               many_files literals (all of them by default)
#   BENCH_PAIRS=N               runs of each program per corpus (default 5), interleaved
#   BENCH_ZLIB=0                leave the zlib-only build out
#   CSVMERGE=PATH               time this executable instead of building bench/out/tool/csvmerge
#   CSVMERGE_ZLIB=PATH          the same for the zlib-only build (bench/out/build-zlib)
#
# Then checks each corpus against its targets (ratios ours/reference):
#   mixed        at most 0.125 of the time (8 times faster), 0.93 of the output,
#                and a peak memory of at most 64 MiB; the zlib-only build at
#                most 0.25 of the time and 1.00 of the output
#   the others   at most 0.25 of the time (4 times faster), 1.00 of the output
#   every corpus two runs of each build give byte-identical workbooks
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

corpus_names=(mixed numeric unique_text text_heavy many_files literals)
pairs=${BENCH_PAIRS:-5}
with_zlib=${BENCH_ZLIB:-1}
[[ "$pairs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_PAIRS must be a positive number" >&2; exit 2; }
selected=("$@")
[ ${#selected[@]} -gt 0 ] || selected=("${corpus_names[@]}")
for name in "${selected[@]}"; do
  [[ " ${corpus_names[*]} " == *" $name "* ]] ||
    { echo "bench: unknown corpus '$name' (known: ${corpus_names[*]})" >&2; exit 2; }
done

bench_install_packages
bench_build_tool
[ "$with_zlib" = 0 ] || bench_build_zlib_tool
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
    mixed) echo "0.125 0.93 64" ;;
    *) echo "0.25 1.00 -" ;;
  esac
}

# The targets of the zlib-only build on a corpus: time ratio and output ratio,
# or nothing when it has none there.
zlib_targets() {
  case $1 in
    mixed) echo "0.25 1.00" ;;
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
same=()
any_failed=""
programs=(tool reference)
[ "$with_zlib" = 0 ] || programs+=(zlib)
for name in "${selected[@]}"; do
  folder=$PWD/$bench_out/corpora/$name
  bench_warm "$folder"
  ours_s=() ours_kb=() ours_b=() ref_s=() ref_kb=() ref_b=() r_s=() r_kb=() r_b=()
  zlib_s=() zlib_b=() rz_s=() rz_b=()
  failed=""
  # The workbooks of the first two runs of each build, compared afterwards.
  kept=$bench_work/$name
  rm -f "$kept".*.xlsx
  for ((pair = 1; pair <= pairs; pair++)); do
    echo "$name: pair $pair of $pairs" >&2
    # Rotate which program goes first, so that none always runs in the same place.
    order=()
    for ((i = 0; i < ${#programs[@]}; i++)); do
      order+=("${programs[(i + pair - 1) % ${#programs[@]}]}")
    done
    keep_suffix=""
    ((pair > 2)) || keep_suffix=$pair.xlsx
    for program in "${order[@]}"; do
      case $program in
        tool) result=$(bench_run_tool "$folder" "${keep_suffix:+$kept.tool.$keep_suffix}") || failed=tool ;;
        zlib) result=$(bench_run_tool "$folder" "${keep_suffix:+$kept.zlib.$keep_suffix}" "$zlib_tool") ||
          failed=zlib ;;
        reference) result=$(bench_run_reference "$folder") || failed=reference ;;
      esac
      [ -z "$failed" ] || break 2
      read -r s kb b <<<"$result"
      printf '%s\t%d\t%s\t%s\t%s\t%s\n' "$name" "$pair" "$program" "$s" "$kb" "$b" >>"$results"
      case $program in
        tool) ours_s+=("$s") ours_kb+=("$kb") ours_b+=("$b") ;;
        zlib) zlib_s+=("$s") zlib_b+=("$b") ;;
        reference) ref_s+=("$s") ref_kb+=("$kb") ref_b+=("$b") ;;
      esac
    done
    r_s+=("$(bench_ratio "${ours_s[-1]}" "${ref_s[-1]}" 4)")
    r_kb+=("$(bench_ratio "${ours_kb[-1]}" "${ref_kb[-1]}" 4)")
    r_b+=("$(bench_ratio "${ours_b[-1]}" "${ref_b[-1]}" 4)")
    if [ "$with_zlib" != 0 ]; then
      rz_s+=("$(bench_ratio "${zlib_s[-1]}" "${ref_s[-1]}" 4)")
      rz_b+=("$(bench_ratio "${zlib_b[-1]}" "${ref_b[-1]}" 4)")
    fi
  done
  # With one pair, a second run of each build, untimed, for the comparison.
  if [ -z "$failed" ] && ((pairs == 1)); then
    bench_run_tool "$folder" "$kept.tool.2.xlsx" >/dev/null || failed=tool
    if [ -z "$failed" ] && [ "$with_zlib" != 0 ]; then
      bench_run_tool "$folder" "$kept.zlib.2.xlsx" "$zlib_tool" >/dev/null || failed=zlib
    fi
  fi
  input_mb=$(awk -v b="$(bench_input_bytes "$folder")" 'BEGIN { printf "%.1f", b / 1e6 }')
  if [ -n "$failed" ]; then
    rows+=("$(printf '| %-11s | %8s | %s failed: see the messages above |' "$name" "$input_mb" \
      "$(case $failed in tool) echo csvmerge ;; zlib) echo "the zlib-only csvmerge" ;;
                         *) echo "the reference" ;; esac)")")
    rm -f "$kept".*.xlsx
    any_failed=1
    continue
  fi
  zlib_columns=""
  if [ "$with_zlib" != 0 ]; then
    zlib_columns=$(printf ' %7.2f | %5s | %7s | %5s |' \
      "$(bench_median "${zlib_s[@]}")" "$(bench_fixed2 "$(bench_median "${rz_s[@]}")")" \
      "$(mb "$(bench_median "${zlib_b[@]}")" 1e6)" "$(bench_fixed2 "$(bench_median "${rz_b[@]}")")")
  fi
  rows+=("$(printf '| %-11s | %8s | %7.2f | %7.2f | %5s | %7s | %7s | %5s | %7s | %7s | %5s |%s' \
    "$name" "$input_mb" \
    "$(bench_median "${ours_s[@]}")" "$(bench_median "${ref_s[@]}")" \
    "$(bench_fixed2 "$(bench_median "${r_s[@]}")")" \
    "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$(mb "$(bench_median "${ref_kb[@]}")" 1024)" \
    "$(bench_fixed2 "$(bench_median "${r_kb[@]}")")" \
    "$(mb "$(bench_median "${ours_b[@]}")" 1e6)" "$(mb "$(bench_median "${ref_b[@]}")" 1e6)" \
    "$(bench_fixed2 "$(bench_median "${r_b[@]}")")" "$zlib_columns")")
  read -r time_limit output_limit peak_limit <<<"$(targets "$name")"
  verdict=""
  check time "$(bench_fixed3 "$(bench_median "${r_s[@]}")")" "$time_limit"
  check output "$(bench_fixed3 "$(bench_median "${r_b[@]}")")" "$output_limit"
  [ "$peak_limit" = - ] || check peak "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$peak_limit" " MiB"
  read -r zlib_time_limit zlib_output_limit <<<"$(zlib_targets "$name")"
  if [ "$with_zlib" != 0 ] && [ -n "$zlib_time_limit" ]; then
    check "zlib-only time" "$(bench_fixed3 "$(bench_median "${rz_s[@]}")")" "$zlib_time_limit"
    check "zlib-only output" "$(bench_fixed3 "$(bench_median "${rz_b[@]}")")" "$zlib_output_limit"
  fi
  # Two runs of the same build must give the same bytes.
  for build in tool zlib; do
    [ "$build" = tool ] || [ "$with_zlib" != 0 ] || continue
    comparison=$(bench_same_bytes "$kept.$build.1.xlsx" "$kept.$build.2.xlsx")
    label=$([ "$build" = tool ] && echo csvmerge || echo "zlib-only")
    same+=("$(printf '%-11s %-9s two runs: %s' "$name" "$label" "$comparison")")
    if [ "$comparison" = identical ]; then
      verdict+="; $label two runs identical met"
    else
      verdict+="; $label two runs identical MISSED"
      missed=$((missed + 1))
    fi
  done
  rm -f "$kept".*.xlsx
  verdicts+=("$name: ${verdict#; }")
done

echo
echo "csvmerge ($tool) against the reference; medians of $pairs interleaved pairs; $(date '+%Y-%m-%d %H:%M')"
[ "$with_zlib" = 0 ] || echo "zlib-only build: $zlib_tool (${bench_zlib_options[*]})"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "ratio: median of the per-pair ratios ours/reference. Peak memory: maximum resident set, MiB; sizes: MB (10^6 bytes)."
echo
zlib_head="" zlib_rule=""
if [ "$with_zlib" != 0 ]; then
  zlib_head=$(printf ' %7s | %5s | %7s | %5s |' "zlib s" ratio "zlib MB" ratio)
  zlib_rule="---------|-------|---------|-------|"
fi
printf '| %-11s | %8s | %7s | %7s | %5s | %7s | %7s | %5s | %7s | %7s | %5s |%s\n' \
  corpus "input MB" "time s" "ref s" ratio "peak MB" "ref MB" ratio "out MB" "ref MB" ratio "$zlib_head"
printf '|-------------|----------|---------|---------|-------|---------|---------|-------|---------|---------|-------|%s\n' \
  "$zlib_rule"
printf '%s\n' "${rows[@]}"
echo
echo "Determinism (the workbooks of two runs compared byte for byte):"
printf '  %s\n' "${same[@]}"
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
