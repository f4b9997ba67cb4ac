#!/usr/bin/env bash
# Makes the workbook that every reader of the matrix reads: builds the fixture
# folder and its table of expected cells, and merges the folder with the built
# tool, driven through its dialogue as a user would.
# Usage: make_workbook.sh PATH-TO-csvmerge OUT-DIR [VARIANT]
#   OUT-DIR/book.xlsx and OUT-DIR/expected.tsv afterwards. VARIANT "inline"
#   makes the folder of texts written inline into their cells instead;
#   "options" the folder merged on the command line with every option of
#   the layout (--header --split-rows --dates --sort), its sheets given few
#   rows by the test seam CSVMERGE_TEST_SHEET_ROWS. A variant's readers'
#   limits are READER.VARIANT.limits.
set -euo pipefail
tool=$(realpath "$1")
out=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out"
node "$here/make_fixture.js" "$here/fixture" "$out" ${3:+"$3"}
echo "${3:-}" > "$out/variant"

if [ "${3:-}" = options ]; then
  (cd "$out" && CSVMERGE_TEST_SHEET_ROWS=$(cat sheet_rows) \
     "$tool" --header --split-rows --dates --sort -o book.xlsx in) > "$out/transcript" 2> "$out/errors" || {
    echo "csvmerge failed:"; cat "$out/transcript" "$out/errors"; exit 1
  }
  if [ "$(cat "$out/transcript")" != book.xlsx ] || ! cmp -s "$out/errors" "$out/errors.expected"; then
    echo "unexpected output:"; cat "$out/transcript" "$out/errors"; exit 1
  fi
  echo "made $out/book.xlsx ($(stat -c %s "$out/book.xlsx") bytes) and $out/expected.tsv ($(grep -c . "$out/expected.tsv") lines)"
  exit 0
fi

printf '%s\n\n' "$out/in" | (cd "$out" && "$tool") > "$out/transcript" 2> "$out/errors" || {
  echo "csvmerge failed:"; cat "$out/transcript" "$out/errors"; exit 1
}
prompt='Select the path of the folder (with .csv excel files):'
books=("$out"/in/*.xlsx)
if [ ${#books[@]} -ne 1 ] || [ ! -f "${books[0]}" ]; then
  echo "expected one workbook in $out/in:"; cat "$out/transcript" "$out/errors"; exit 1
fi
expected="${prompt}The path of the output files: ${books[0]}
******Click \"Enter\" to close window******"
if [ "$(cat "$out/transcript")" != "$expected" ]; then
  echo "unexpected dialogue:"; cat "$out/transcript" "$out/errors"; exit 1
fi
mv "${books[0]}" "$out/book.xlsx"
echo "made $out/book.xlsx ($(stat -c %s "$out/book.xlsx") bytes) and $out/expected.tsv ($(grep -c . "$out/expected.tsv") lines)"
