# shellcheck shell=bash
# Shared by bench/run.sh and bench/linearity.sh; sourced from the project root.
#
# Environment:
#   CSVMERGE=PATH       time this csvmerge executable instead of building bench/out/tool/csvmerge
#                       (for instance the build of an older commit)
#   CSVMERGE_ZLIB=PATH  the same for the zlib-only build instead of building
#                       bench/out/build-zlib/csvmerge

bench_out=bench/out
bench_build=$bench_out/build
# The tool in a build folder of its own, in release and with libdeflate,
# whatever a developer's build/ is configured with; beside it the bench's
# programs that link the package module (deflate_levels, compressing_threads).
bench_tool_build=$bench_out/tool
bench_work=$bench_out/work

# Installs what the benchmark needs beyond the tool's own packages.
bench_install_packages() {
  bash scripts/install-packages.sh g++ cmake make pkg-config time unzip zlib1g-dev libdeflate-dev \
    unicode-data locales libxlsxwriter-dev
}

# Sets $tool to the csvmerge executable, building it unless CSVMERGE names one,
# and $package_programs to the folder of the programs that link the package
# module, which are built in any case.
bench_build_tool() {
  cmake -S . -B "$bench_tool_build" -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF \
    -DCSVMERGE_LIBDEFLATE=ON -DCSVMERGE_BENCH=ON >/dev/null
  local targets=(deflate_levels compressing_threads)
  [ -n "${CSVMERGE:-}" ] || targets+=(csvmerge)
  cmake --build "$bench_tool_build" -j2 --target "${targets[@]}" >/dev/null
  package_programs=$PWD/$bench_tool_build
  if [ -n "${CSVMERGE:-}" ]; then
    tool=$(realpath "$CSVMERGE")
  else
    tool=$PWD/$bench_tool_build/csvmerge
  fi
  [ -x "$tool" ] || { echo "bench: no csvmerge executable at $tool" >&2; exit 1; }
}

# The configure options of the zlib-only build, the fallback where the build
# finds no libdeflate: its workbooks hold other bytes.
bench_zlib_options=(-DCSVMERGE_LIBDEFLATE=OFF)

# Sets $zlib_tool to the zlib-only csvmerge, configured and built apart in
# bench/out/build-zlib unless CSVMERGE_ZLIB names one.
bench_build_zlib_tool() {
  if [ -n "${CSVMERGE_ZLIB:-}" ]; then
    zlib_tool=$(realpath "$CSVMERGE_ZLIB")
  else
    local build=$bench_out/build-zlib
    cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DCSVMERGE_TESTS=OFF \
      "${bench_zlib_options[@]}" >/dev/null
    cmake --build "$build" -j2 --target csvmerge >/dev/null
    zlib_tool=$PWD/$build/csvmerge
  fi
  [ -x "$zlib_tool" ] || { echo "bench: no zlib-only csvmerge executable at $zlib_tool" >&2; exit 1; }
}

bench_build_programs() {
  cmake -S bench -B "$bench_build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$bench_build" -j2 >/dev/null
  mkdir -p "$bench_work"
}

# bench_make_corpus NAME FOLDER [MEGABYTES]: generates the corpus once, with
# seed 1; a marker beside the folder says that the generator finished.
bench_make_corpus() {
  local name=$1 folder=$2 megabytes=${3:-}
  [ -f "$folder.done" ] && return 0
  rm -rf "$folder"
  mkdir -p "$folder"
  echo "Generating $folder" >&2
  "$bench_build/gen_corpus" "$name" "$folder" 1 ${megabytes:+"$megabytes"}
  touch "$folder.done"
}

# Prints the total size in bytes of the .csv files of a folder.
bench_input_bytes() {
  find "$1" -maxdepth 1 -name '*.csv' -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }'
}

# Reads the files once so that the first timed run does not pay for the disk.
bench_warm() {
  find "$1" -maxdepth 1 -name '*.csv' -exec cat {} + >/dev/null
}

# bench_run_tool FOLDER [KEEP [EXECUTABLE [CPUS]]]: merges the folder with
# csvmerge ($tool unless EXECUTABLE is given; under `taskset -c CPUS` when
# CPUS is given), answering its two prompts; prints "seconds peak_kb
# output_bytes cpu_seconds" (cpu: user and system, every thread) and removes
# the workbook, or moves it to the path KEEP when that is given and not empty.
bench_run_tool() {
  local folder=$1 keep=${2:-} program=${3:-$tool} cpus=${4:-} log=$bench_work/csvmerge
  local secs kb status user system outpath
  local pin=()
  [ -z "$cpus" ] || pin=(taskset -c "$cpus")
  rm -f "$folder"/*.xlsx
  printf '%s\n\n' "$folder" |
    /usr/bin/time -f '%e %M %x %U %S' -o "$log.time" "${pin[@]}" "$program" >"$log.out" 2>"$log.err" || true
  read -r secs kb status user system < <(tail -n 1 "$log.time")
  outpath=$(sed -n 's/.*The path of the output files: //p' "$log.out")
  if [ "$status" != 0 ] || [ -z "$outpath" ] || [ ! -f "$outpath" ]; then
    echo "bench: csvmerge failed on $folder (exit status $status):" >&2
    cat "$log.out" "$log.err" >&2
    echo >&2
    rm -f "$folder"/*.xlsx
    return 1
  fi
  echo "$secs $kb $(stat -c %s "$outpath") $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
  if [ -n "$keep" ]; then
    mv -f "$outpath" "$keep"
  else
    rm -f "$outpath"
  fi
}

# bench_same_bytes A B: prints "identical" when the two files hold the same
# bytes, else "DIFFERENT" and the first difference.
bench_same_bytes() {
  local difference
  if difference=$(cmp -- "$1" "$2" 2>&1); then
    echo identical
  else
    echo "DIFFERENT (${difference##*: })"
  fi
}

# bench_run_reference FOLDER: the same for the reference merger.
bench_run_reference() {
  local folder=$1 log=$bench_work/reference secs kb status user system
  local output=$bench_work/reference.xlsx
  rm -f "$output"
  /usr/bin/time -f '%e %M %x %U %S' -o "$log.time" \
    "$bench_build/csv_reference" "$folder" "$output" >"$log.out" 2>"$log.err" || true
  read -r secs kb status user system < <(tail -n 1 "$log.time")
  if [ "$status" != 0 ] || [ ! -f "$output" ]; then
    echo "bench: the reference failed on $folder (exit status $status):" >&2
    cat "$log.err" >&2
    rm -f "$output"
    return 1
  fi
  echo "$secs $kb $(stat -c %s "$output") $(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')"
  rm -f "$output"
}

# bench_cpu_list N: the first N processors this process may use, as taskset
# takes them ("0,1,5"); nothing when it may use fewer.
bench_cpu_list() {
  local allowed
  allowed=$(taskset -pc $$ | sed 's/.*: //')
  awk -v want="$1" -v list="$allowed" 'BEGIN {
    n = split(list, parts, ",")
    for (i = 1; i <= n && got < want; i++) {
      if (split(parts[i], r, "-") == 1) r[2] = r[1]
      for (c = r[1]; c <= r[2] && got < want; c++) { out = out (got ? "," : "") c; got++ }
    }
    if (got == want) print out
  }'
}

# Prints the median of its numeric arguments ("-" ones are left out), or "-".
bench_median() {
  printf '%s\n' "$@" | grep -v '^-$' | sort -g |
    awk '{ v[NR] = $1 }
         END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2];
               else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Prints a number with two decimals; "-" stays "-".
bench_fixed2() {
  awk -v v="$1" 'BEGIN { if (v == "-") print "-"; else printf "%.2f\n", v }'
}

# Prints a number with three decimals; "-" stays "-".
bench_fixed3() {
  awk -v v="$1" 'BEGIN { if (v == "-") print "-"; else printf "%.3f\n", v }'
}

# Prints a number with four decimals; "-" stays "-".
bench_fixed4() {
  awk -v v="$1" 'BEGIN { if (v == "-") print "-"; else printf "%.4f\n", v }'
}

# bench_ratio A B [DECIMALS]: prints A / B with two decimals or as many as
# given, or "-" when B is zero.
bench_ratio() {
  awk -v a="$1" -v b="$2" -v d="${3:-2}" 'BEGIN { if (b == 0) print "-"; else printf "%.*f\n", d, a / b }'
}
