#!/usr/bin/env bash
# Prints the compressed size and CPU time of every deflate level (zlib 1 to 6
# and, where the bench found ISA-L, ISA-L 0 to 3) on the first worksheet that
# csvmerge writes for a corpus, cut into pieces as the writer cuts it.
#
#   bench/levels.sh [CORPUS]    CORPUS: mixed (default), numeric, unique_text,
#                               many_files or literals
#   BENCH_RUNS=N                runs per level, the fastest counts (default 3)
#   CSVMERGE=PATH               use this executable instead of building bench/out/tool/csvmerge
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/lib.sh
source bench/lib.sh

name=${1:-mixed}
runs=${BENCH_RUNS:-3}
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: BENCH_RUNS must be a positive number" >&2; exit 2; }

bench_install_packages
bench_build_tool
bench_build_programs
folder=$PWD/$bench_out/corpora/$name
bench_make_corpus "$name" "$folder"

# The workbook of one run, its first worksheet unpacked.
parts=$bench_out/levels/$name
rm -rf "$parts"
mkdir -p "$parts"
rm -f "$folder"/*.xlsx
printf '%s\n\n' "$folder" | "$tool" >"$parts/csvmerge.out"
workbook=$(sed -n 's/.*The path of the output files: //p' "$parts/csvmerge.out")
[ -f "$workbook" ] || { echo "bench: csvmerge wrote no workbook:" >&2; cat "$parts/csvmerge.out" >&2; exit 1; }
unzip -q -d "$parts" "$workbook" xl/worksheets/sheet1.xml
rm -f "$workbook"

echo "load average (1, 5, 15 min) before: $(cut -d" " -f1-3 /proc/loadavg)"
"$bench_build/deflate_levels" "$parts/xl/worksheets/sheet1.xml" 1024 "$runs"
echo "load average after: $(cut -d" " -f1-3 /proc/loadavg)"
