#!/usr/bin/env bash
# Reader: the npm package exceljs, pinned in package.json, reading the whole
# workbook into memory (Workbook.xlsx.readFile).
# Usage: exceljs.sh BOOK.xlsx WORK-DIR
set -euo pipefail
node "$(dirname "$0")/exceljs.js" whole "$1"
