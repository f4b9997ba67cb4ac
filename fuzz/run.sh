#!/usr/bin/env bash
# Builds the fuzz targets with clang under libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer (into build-fuzz) and runs each for a bounded
# time, one after the other, starting from the seeds of fuzz/corpus/ and the
# inputs that earlier runs kept in build-fuzz/corpus/.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]
#
# SECONDS is the time of each target (default 60); the targets are
# convert_field, csv_reader, merge_file, typing_rules, iso_dates and
# deflate_joinable (default all). Prints the executions of each target and
# exits non-zero when one finds a crash, a leak, undefined behaviour, a
# disagreement or an input that runs too long; the input is then kept in
# build-fuzz/artifacts/ (rerun it with `build-fuzz/fuzz/TARGET_fuzz FILE`).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
[[ "$seconds" =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a positive number" >&2; exit 2; }
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(convert_field csv_reader merge_file typing_rules iso_dates deflate_joinable)
for t in "${targets[@]}"; do
  [ -d "fuzz/corpus/$t" ] || { echo "fuzz: no target $t" >&2; exit 2; }
done

bash scripts/install-packages.sh clang-14 libclang-rt-14-dev cmake make pkg-config \
  zlib1g-dev libdeflate-dev unicode-data locales libzip-dev libpugixml-dev

build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCSVMERGE_FUZZ=ON -DCSVMERGE_TESTS=OFF -DCSVMERGE_LIBDEFLATE=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/%/_fuzz}" >/dev/null

mkdir -p "$build/artifacts" "$build/logs"
# The folders that merge_file writes into, on a memory file system where
# there is one; libFuzzer leaves them behind, so they go when this ends.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  CSVMERGE_FUZZ_TMP=$(mktemp -d /dev/shm/csvmerge-fuzz-run-XXXXXX)
else
  CSVMERGE_FUZZ_TMP=$(mktemp -d)
fi
export CSVMERGE_FUZZ_TMP
trap 'rm -rf "$CSVMERGE_FUZZ_TMP"' EXIT
failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t
  log=$build/logs/$t.log
  mkdir -p "$corpus"
  options=(-max_total_time="$seconds" -timeout=25 -print_final_stats=1
           -artifact_prefix="$build/artifacts/$t-")
  # The literal language's tokens help wherever field texts are read.
  case $t in convert_field | merge_file) options+=(-dict=fuzz/convert_field.dict) ;; esac
  echo "fuzz: $t for $seconds s" >&2
  status=0
  "$build/fuzz/${t}_fuzz" "${options[@]}" "$corpus" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $t: ${runs:-?} executions in $seconds s, corpus $(ls "$corpus" | wc -l) inputs, nothing found"
  else
    echo "fuzz: $t FAILED (exit status $status) after ${runs:-?} executions; the end of $log:"
    tail -n 40 "$log"
    ls -t "$build/artifacts/$t-"* 2>/dev/null | head -n 1 | sed 's/^/fuzz: the input: /'
    failed+=("$t")
  fi
done
[ ${#failed[@]} -eq 0 ] || { echo "fuzz: findings in ${failed[*]}" >&2; exit 1; }
