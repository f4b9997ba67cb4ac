#!/usr/bin/env bash
# Times csvmerge against the reference merger (bench/reference, libxlsxwriter
# in constant-memory mode) on generated corpora and prints, for each corpus,
# the medians of wall time, CPU time, peak memory and output size, the median
# of the pairwise ratios ours/reference, and the compressing threads csvmerge
# used beside its own; then whether its workbooks are byte-identical across
# runs and thread counts.
#
#   bench/run.sh [CORPUS...]    CORPUS: mixed numeric unique_text text_heavy
#                               many_files literals random_numbers wide (all of
#                               them by default)
#   BENCH_PAIRS=N               runs of each program per corpus (default 5), interleaved
#   BENCH_ZLIB=1                also time the zlib-only build (no targets: the
#                               fallback where libdeflate is missing)
#   CSVMERGE=PATH               time this executable instead of building bench/out/tool/csvmerge
#   CSVMERGE_ZLIB=PATH          the same for the zlib-only build (bench/out/build-zlib)
#
# csvmerge uses the processors this script may use (run it under taskset -c
# 0-5 for six, 0,1 for two). It then checks each corpus against its targets
# (ratios ours/reference):
#   output      mixed, random_numbers, many_files and literals at most 0.88;
#               numeric 0.95; text_heavy and unique_text 0.98; wide 1.00
#   time        with six processors or more: mixed at most 1/12 (12 times
#               faster), the others 1/8; with two to five: mixed 1/5, the
#               others 1/2.5; with one, none
#   peak        at most 64 MiB on every corpus
#   same bytes  two runs give byte-identical workbooks, and so do runs on one,
#               two and four of the processors (none, one and three compressing
#               threads), as many of them as this script may use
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

corpus_names=(mixed numeric unique_text text_heavy many_files literals random_numbers wide)
pairs=${BENCH_PAIRS:-5}
with_zlib=${BENCH_ZLIB:-0}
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

# The compressing threads csvmerge starts here, by the package module's own
# count, and the processors it follows.
read -r threads processors < <("$package_programs/compressing_threads")

# Other work on the machine skews the times: the load averages go with the table.
load_before=$(cut -d" " -f1-3 /proc/loadavg)
mkdir -p "$bench_out/results"
results=$bench_out/results/$(date +%Y-%m-%d-%H%M%S).tsv
printf 'corpus\tpair\tprogram\tseconds\tpeak_kb\toutput_bytes\tcpu_seconds\n' >"$results"

# Prints $1 / $2 with one decimal: kilobytes or bytes as megabytes.
mb() { awk -v v="$1" -v d="$2" 'BEGIN { printf "%.1f", v / d }'; }

# The output ratio a corpus must stay within.
output_target() {
  case $1 in
    mixed | random_numbers | many_files | literals) echo 0.88 ;;
    numeric) echo 0.95 ;;
    text_heavy | unique_text) echo 0.98 ;;
    *) echo 1.00 ;;
  esac
}

# The time ratio a corpus must stay within with the processors at hand, or
# "-" for none.
time_target() {
  if ((processors >= 6)); then
    [ "$1" = mixed ] && echo 0.0833 || echo 0.125
  elif ((processors >= 2)); then
    [ "$1" = mixed ] && echo 0.20 || echo 0.40
  else
    echo -
  fi
}
peak_target_mib=64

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

# same_bytes_check WHAT A B: adds the comparison of two workbooks to $same
# and its verdict to $verdict, counting it in $missed when they differ.
same_bytes_check() {
  local comparison
  comparison=$(bench_same_bytes "$2" "$3")
  same+=("$(printf '%-14s %s: %s' "$name" "$1" "$comparison")")
  if [ "$comparison" = identical ]; then
    verdict+="; $1 met"
  else
    verdict+="; $1 MISSED"
    missed=$((missed + 1))
  fi
}

rows=()
verdicts=()
same=()
any_failed=""
programs=(tool reference)
[ "$with_zlib" = 0 ] || programs+=(zlib)
# The processor counts of the same-bytes runs, those this script may use.
thread_runs=()
for n in 1 2 4; do
  cpus=$(bench_cpu_list "$n")
  [ -z "$cpus" ] || ((n >= processors)) || thread_runs+=("$cpus")
done
for name in "${selected[@]}"; do
  folder=$PWD/$bench_out/corpora/$name
  bench_warm "$folder"
  ours_s=() ours_kb=() ours_b=() ours_c=() ref_s=() ref_kb=() ref_b=() ref_c=()
  r_s=() r_kb=() r_b=() zlib_s=() zlib_b=() rz_s=() rz_b=()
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
      read -r s kb b c <<<"$result"
      printf '%s\t%d\t%s\t%s\t%s\t%s\t%s\n' "$name" "$pair" "$program" "$s" "$kb" "$b" "$c" >>"$results"
      case $program in
        tool) ours_s+=("$s") ours_kb+=("$kb") ours_b+=("$b") ours_c+=("$c") ;;
        zlib) zlib_s+=("$s") zlib_b+=("$b") ;;
        reference) ref_s+=("$s") ref_kb+=("$kb") ref_b+=("$b") ref_c+=("$c") ;;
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
  # Runs on fewer processors, so with fewer compressing threads, untimed.
  for cpus in "${thread_runs[@]}"; do
    [ -z "$failed" ] || break
    bench_run_tool "$folder" "$kept.tool.cpus-$cpus.xlsx" "$tool" "$cpus" >/dev/null || failed=tool
  done
  input_mb=$(awk -v b="$(bench_input_bytes "$folder")" 'BEGIN { printf "%.1f", b / 1e6 }')
  if [ -n "$failed" ]; then
    rows+=("$(printf '| %-14s | %8s | %s failed: see the messages above |' "$name" "$input_mb" \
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
      "$(mb "$(bench_median "${zlib_b[@]}")" 1e6)" "$(bench_fixed3 "$(bench_median "${rz_b[@]}")")")
  fi
  rows+=("$(printf '| %-14s | %8s | %3s | %7.2f | %7.2f | %6s | %6.2f | %6.2f | %7s | %7s | %5s | %7s | %7s | %6s |%s' \
    "$name" "$input_mb" "$threads" \
    "$(bench_median "${ours_s[@]}")" "$(bench_median "${ref_s[@]}")" \
    "$(bench_fixed2 "$(bench_ratio 1 "$(bench_median "${r_s[@]}")")")" \
    "$(bench_median "${ours_c[@]}")" "$(bench_median "${ref_c[@]}")" \
    "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$(mb "$(bench_median "${ref_kb[@]}")" 1024)" \
    "$(bench_fixed2 "$(bench_median "${r_kb[@]}")")" \
    "$(mb "$(bench_median "${ours_b[@]}")" 1e6)" "$(mb "$(bench_median "${ref_b[@]}")" 1e6)" \
    "$(bench_fixed4 "$(bench_median "${r_b[@]}")")" "$zlib_columns")")
  verdict=""
  # Four decimals, so that no ratio just above its limit reads as met.
  check output "$(bench_fixed4 "$(bench_median "${r_b[@]}")")" "$(output_target "$name")"
  time_limit=$(time_target "$name")
  if [ "$time_limit" != - ]; then
    check time "$(bench_fixed4 "$(bench_median "${r_s[@]}")")" "$time_limit"
  fi
  check peak "$(mb "$(bench_median "${ours_kb[@]}")" 1024)" "$peak_target_mib" " MiB"
  same_bytes_check "two runs" "$kept.tool.1.xlsx" "$kept.tool.2.xlsx"
  for cpus in "${thread_runs[@]}"; do
    n=$(awk -F, '{ print NF }' <<<"$cpus")
    same_bytes_check "on $n processor$([ "$n" = 1 ] || echo s) (taskset -c $cpus)" "$kept.tool.1.xlsx" \
      "$kept.tool.cpus-$cpus.xlsx"
  done
  if [ "$with_zlib" != 0 ]; then
    comparison=$(bench_same_bytes "$kept.zlib.1.xlsx" "$kept.zlib.2.xlsx")
    same+=("$(printf '%-14s zlib-only two runs: %s' "$name" "$comparison")")
  fi
  rm -f "$kept".*.xlsx
  verdicts+=("$name: ${verdict#; }")
done

echo
echo "csvmerge ($tool) against the reference; medians of $pairs interleaved pairs; $(date '+%Y-%m-%d %H:%M')"
echo "processors csvmerge may use: $processors ($(taskset -pc $$ | sed 's/.*: //')); compressing threads beside its own: $threads"
[ "$with_zlib" = 0 ] || echo "zlib-only build: $zlib_tool (${bench_zlib_options[*]})"
echo "load average (1, 5, 15 min) before: $load_before; after: $(cut -d" " -f1-3 /proc/loadavg)"
echo "speed: reference time / ours (median of the pairs' ratios); cpu: user and system, every thread."
echo "Peak memory: maximum resident set, MiB; sizes: MB (10^6 bytes); ratios ours/reference."
echo
zlib_head="" zlib_rule=""
if [ "$with_zlib" != 0 ]; then
  zlib_head=$(printf ' %7s | %5s | %7s | %5s |' "zlib s" ratio "zlib MB" ratio)
  zlib_rule="---------|-------|---------|-------|"
fi
printf '| %-14s | %8s | %3s | %7s | %7s | %6s | %6s | %6s | %7s | %7s | %5s | %7s | %7s | %6s |%s\n' \
  corpus "input MB" thr "time s" "ref s" speed "cpu s" "ref cpu" "peak MB" "ref MB" ratio "out MB" "ref MB" ratio \
  "$zlib_head"
printf '|----------------|----------|-----|---------|---------|--------|--------|--------|---------|---------|-------|---------|---------|--------|%s\n' \
  "$zlib_rule"
printf '%s\n' "${rows[@]}"
echo
echo "Same bytes (the workbooks compared byte for byte with the first run's):"
printf '  %s\n' "${same[@]}"
echo
echo "Targets (ratios ours/reference, medians of the pairs):"
[ "$(time_target mixed)" != - ] || echo "  (no time targets with one processor)"
printf '  %s\n' "${verdicts[@]}"
echo
echo "Raw numbers: $results"
[ -z "$any_failed" ] || exit 1
if [ "$missed" -gt 0 ]; then
  echo "bench: $missed target(s) missed" >&2
  exit 3
fi
