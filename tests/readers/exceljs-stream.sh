#!/usr/bin/env bash
# Reader: the npm package exceljs, pinned in package.json, in its streaming
# mode (stream.xlsx.WorkbookReader), which reads one row at a time.
# Usage: exceljs-stream.sh BOOK.xlsx WORK-DIR
set -euo pipefail
node "$(dirname "$0")/exceljs.js" stream "$1"
