#!/usr/bin/env bash
# The first look at a typical export: the tool merges typical_export.csv,
# LibreOffice Calc converts the workbook to its flat XML document and to PDF,
# and pdftoppm draws the PDF's pages as PNG pictures. picture_check then
# reads LibreOffice's own reading: the column widths against the longest
# lines, the format of the long integers and the digits they show, wrapping
# and every printed line on the notes of several lines.
# Usage: picture_test.sh PATH-TO-csvmerge PATH-TO-picture_check [FOLDER]
# The pictures are kept in FOLDER when one is given; otherwise they go with
# the temporary folder.
set -euo pipefail
tool=$1
checker=$2
keep=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/profile"
cp "$here/typical_export.csv" "$work/in/orders.csv"

printf '%s\n\n' "$work/in" | (cd "$work" && "$tool") > "$work/transcript"
cp "$work/in"/*.xlsx "$work/orders.xlsx"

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
"$checker" "$work/out/orders.fods" "$work/out/words.html" 1 7 3
