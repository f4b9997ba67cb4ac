#!/usr/bin/env bash
# Reader: Debian's xlsx2csv, every sheet to standard output as CSV, each
# after a line "-------- N - TITLE"; xlsx2csv_csv.js prints that as a dump.
# Usage: xlsx2csv.sh BOOK.xlsx WORK-DIR
set -euo pipefail
xlsx2csv --all "$1" > "$2/sheets.csv"
node "$(dirname "$0")/xlsx2csv_csv.js" "$2/sheets.csv"
