#!/usr/bin/env bash
# One reader of the matrix: runs its adapter (READER.sh) on the workbook that
# make_workbook.sh made, and compares the dump with the expected table, given
# the reader's written-down limits (READER.limits).
# Usage: check_reader.sh READER MATRIX-DIR [ADAPTER ARGUMENTS ...]
set -euo pipefail
reader=$1
matrix=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# The npm packages (npm ci here) read the workbook or the XML the reader
# writes; without them the test is skipped (ctest's SKIP_RETURN_CODE).
case $reader in
  own | xlsx2csv) ;;
  *) [ -d "$here/node_modules" ] || {
       echo "skipped: no $here/node_modules: run npm ci there, or bash scripts/setup.sh test"
       exit 77
     } ;;
esac
[ -f "$matrix/book.xlsx" ] || { echo "no workbook in $matrix: make_workbook.sh has not run"; exit 1; }
work="$matrix/$reader"
rm -rf "$work"
mkdir -p "$work"
bash "$here/$reader.sh" "$matrix/book.xlsx" "$work" "$@" > "$work/dump.tsv" || {
  echo "$reader: the adapter failed"; exit 1
}
# The limits of the variant of the fixture, where it has its own: an empty
# list where the reader has none for it.
limits="$here/$reader.limits"
variant=$(cat "$matrix/variant" 2>/dev/null || true)
if [ -n "$variant" ]; then
  limits="$here/$reader.$variant.limits"
  [ -f "$limits" ] || limits=/dev/null
fi
node "$here/compare.js" "$reader" "$matrix/expected.tsv" "$work/dump.tsv" "$limits"
