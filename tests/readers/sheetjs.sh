#!/usr/bin/env bash
# Reader: the npm package xlsx (SheetJS), pinned in package.json.
# Usage: sheetjs.sh BOOK.xlsx WORK-DIR
set -euo pipefail
node "$(dirname "$0")/sheetjs.js" "$1"
