#!/usr/bin/env bash
# Prints the compressed size and CPU time of every deflate level of the
# package module's codecs (zlib 1 to 9, libdeflate 1 to 12) on the parts that
# csvmerge writes for a corpus, cut into pieces of 1 MiB as the writer cuts
# them: its worksheets, with their pieces sorted by the share of text inline
# in their cells, and its shared strings. The levels that the writer gives
# each kind of piece (src/zip/deflate_policy.cc) are marked; bench/RESULTS.md
# holds the figures that chose them.
#
#   bench/levels.sh [CORPUS]    CORPUS: mixed (default), numeric, unique_text,
#                               text_heavy, many_files, literals,
#                               random_numbers or wide
#   BENCH_RUNS=N                runs per level, the fastest counts (default 3)
#   BENCH_CODECS="A B"          those codecs alone (libdeflate-6 zlib-9 ...)
#   CSVMERGE=PATH               use this executable instead of building bench/out/tool/csvmerge
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

name=${1:-mixed}
runs=${BENCH_RUNS:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive number" >&2; exit 2; }
codecs=()
for codec in ${BENCH_CODECS:-}; do codecs+=(--codec "$codec"); done

bench_install_packages
bench_build_tool
bench_build_programs
folder=$PWD/$bench_out/corpora/$name
bench_make_corpus "$name" "$folder"

# The parts of one run's workbook, unpacked.
parts=$bench_out/levels/$name
rm -rf "$parts"
mkdir -p "$parts"
rm -f "$folder"/*.xlsx
"$tool" -q -o "$parts/workbook.xlsx" "$folder" >/dev/null
unzip -q -d "$parts" "$parts/workbook.xlsx"
rm -f "$parts/workbook.xlsx"

echo "load average (1, 5, 15 min) before: $(cut -d" " -f1-3 /proc/loadavg)"
echo
"$package_programs/deflate_levels" --runs "$runs" "${codecs[@]}" "$parts"/xl/worksheets/sheet*.xml
if [ -f "$parts/xl/sharedStrings.xml" ]; then
  echo
  "$package_programs/deflate_levels" --runs "$runs" "${codecs[@]}" "$parts/xl/sharedStrings.xml"
fi
echo
echo "load average after: $(cut -d" " -f1-3 /proc/loadavg)"
