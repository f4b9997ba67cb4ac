#!/usr/bin/env bash
# Reader: gnumeric's ssconvert. It converts the workbook to gnumeric's own
# uncompressed XML, which keeps every sheet and every cell's value type in one
# file; gnumeric_xml.js prints that as a dump.
# Usage: gnumeric.sh BOOK.xlsx WORK-DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
ssconvert -T Gnumeric_XmlIO:sax:0 "$1" "$2/gnumeric.xml" 2> "$2/gnumeric.log" || {
  cat "$2/gnumeric.log" >&2; exit 1
}
# ssconvert exits 0 even when it drops cells; what it said goes to the test's log.
if [ -s "$2/gnumeric.log" ]; then
  echo "ssconvert said:" >&2
  grep . "$2/gnumeric.log" | sed 's/^/  /' >&2
fi
node "$here/gnumeric_xml.js" "$2/gnumeric.xml"
