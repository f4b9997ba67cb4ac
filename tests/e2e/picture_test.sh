#!/usr/bin/env bash
# The first look at a typical export: the tool merges typical_export.csv,
# LibreOffice Calc converts the workbook to its flat XML document and to PDF,
# and pdftoppm draws the PDF's pages as PNG pictures. picture_check then
# reads LibreOffice's own reading: the column widths against the longest
# lines, the format of the long integers and the digits they show, wrapping
# and every printed line on the notes of several lines.
# With --layout, the command line merges it with --header --dates, beside
# formula_texts.csv: then also every sheet's first row is bold, frozen (as
# LibreOffice's view holds it, view_check.py) and filtered over the sheet,
# its columns as wide as the bold text and the filter's button need, the
# ISO dates are dates shown as such, and each text that starts like a
# formula is a text, shown as itself without an apostrophe.
# Usage: picture_test.sh PATH-TO-csvmerge PATH-TO-picture_check [--layout] [FOLDER]
# The pictures are kept in FOLDER when one is given; otherwise they go with
# the temporary folder.
set -euo pipefail
tool=$1
checker=$2
layout=
if [ "${3:-}" = --layout ]; then
  layout=yes
  shift
fi
keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/profile"
cp "$here/typical_export.csv" "$work/in/orders.csv"

if [ -n "$layout" ]; then
  cp "$here/formula_texts.csv" "$work/in/texts.csv"
  (cd "$work" && "$tool" -q --header --dates --sort -o orders.xlsx in) > "$work/transcript" 2>&1 ||
    { cat "$work/transcript"; exit 1; }
else
  printf '%s\n\n' "$work/in" | (cd "$work" && "$tool") > "$work/transcript"
  cp "$work/in"/*.xlsx "$work/orders.xlsx"
fi

convert() {  # format
  HOME="$work/profile" soffice --headless --norestore \
    "-env:UserInstallation=file://$work/profile" \
    --convert-to "$1" --outdir "$work/out" "$work/orders.xlsx" > "$work/soffice.log" 2>&1 ||
    { cat "$work/soffice.log"; exit 1; }
}
convert fods
convert pdf
pdftoppm -png -r 96 "$work/out/orders.pdf" "$work/out/page"
pages=("$work/out"/page-*.png)
[ -s "${pages[0]}" ] || { echo "pdftoppm drew no page"; exit 1; }
pdftotext -bbox "$work/out/orders.pdf" "$work/out/words.html"
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  cp "${pages[@]}" "$keep/"
fi

# One card number of 15 digits shown whole; four card numbers and three
# loyalty numbers of 16 digits, shown rounded where their column is narrow;
# three notes of several lines, one of six.
if [ -z "$layout" ]; then
  "$checker" "$work/out/orders.fods" "$work/out/words.html" 1 7 3
  exit
fi

# With the layout: the six order dates, and the texts of formula_texts.csv
# that start like a formula (one per line).
printf '%s\n' '=1+1' '+A1' '-x' '@SUM(A1)' '  =x' $'\xEF\xBC\x9D1' > "$work/texts.txt"
status=0
"$checker" "$work/out/orders.fods" "$work/out/words.html" 1 7 3 \
  --header --dates 6 --texts "$work/texts.txt" || status=1
HOME="$work/profile" /usr/bin/python3 "$here/view_check.py" "$work/orders.xlsx" "$work/profile" \
  > "$work/view.txt" 2> "$work/view.log" || { cat "$work/view.log"; exit 1; }
expected_view=$'orders\tfrozen 1 0\ntexts\tfrozen 1 0'
if [ "$(cat "$work/view.txt")" != "$expected_view" ]; then
  echo "FAIL: LibreOffice's view of the sheets:"
  cat "$work/view.txt"
  status=1
else
  echo "LibreOffice freezes the first row of each sheet"
fi
exit $status
