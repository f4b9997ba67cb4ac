#!/usr/bin/env bash
# Reader: the project's own independent reader (tests/support, libzip and
# pugixml), through the xlsx_dump executable.
# Usage: own.sh BOOK.xlsx WORK-DIR PATH-TO-xlsx_dump
set -euo pipefail
"$3" "$1"
