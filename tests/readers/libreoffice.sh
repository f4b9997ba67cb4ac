#!/usr/bin/env bash
# Reader: LibreOffice Calc, headless. One conversion to flat ODF (.fods),
# which keeps every sheet and each cell's value type in one XML file;
# fods_xml.js prints that as a dump. A profile of its own keeps the run
# apart from any other LibreOffice on the machine.
# Usage: libreoffice.sh BOOK.xlsx WORK-DIR
set -euo pipefail
work=$(realpath "$2")
mkdir -p "$work/profile"
HOME="$work/profile" soffice --headless --norestore "-env:UserInstallation=file://$work/profile" \
  --convert-to fods --outdir "$work" "$1" > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log" >&2; exit 1; }
fods="$work/$(basename "$1" .xlsx).fods"
[ -f "$fods" ] || { echo "LibreOffice wrote no $fods:" >&2; cat "$work/soffice.log" >&2; exit 1; }
node "$(dirname "$0")/fods_xml.js" "$fods"
