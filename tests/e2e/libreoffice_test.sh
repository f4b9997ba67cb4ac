#!/usr/bin/env bash
# LibreOffice Calc, a real client, reads a workbook made by the tool and
# writes every sheet back as CSV; the values must be the ones merged.
# Usage: libreoffice_test.sh PATH-TO-csvmerge
set -euo pipefail
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/in" "$work/out" "$work/profile"

printf '1,2.5,True\r\nNone,text with space ,-7\r\n0x1F,007,"a,b"\r\n12345678901234567890,1e400,False\r\n' > "$work/in/first.csv"
printf 'x,y\n3.25,0.1\n\n1e-7,"multi\nline"\n' > "$work/in/second.csv"
printf 'caf,_x0041_,<&>\n' > "$work/in/Sheet.csv"
cat > "$work/in/escapes.csv" <<'CSV'
'\x07bell','_x0041_','tab\there','cr\rlf\n','\N{BULLET} \u00e9\U0001F600',b'\xff',r'\d'
CSV
# Texts that start like a formula: stored with the quote prefix, they stay
# texts and come back as they were, no apostrophe added.
cat > "$work/in/formulas.csv" <<CSV
=1+1,+A1,-x,@SUM(A1),  =x,$(printf '\t')-y,'\uff1d1',--7
CSV
# Pairs of file names that LibreOffice takes for one sheet title, ignoring
# case in other scripts: the tool numbers one of each pair.
pairs=(Ạ ạ Ａ ａ Ա ա ǅ ǆ ﬀ FF ı I)
for ((k = 0; k < ${#pairs[@]}; k++)); do printf '%d\n' "$k" > "$work/in/${pairs[k]}.csv"; done

printf '%s\n\n' "$work/in" | (cd "$work" && "$tool") > "$work/transcript"
book=$(ls "$work/in"/*.xlsx)

# Filter options: comma, double quote, UTF-8, from line 1, raw values (not as
# shown), and -1: every sheet to a file of its own, named after the sheet.
HOME="$work/profile" soffice --headless --norestore \
  "-env:UserInstallation=file://$work/profile" \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
  --outdir "$work/out" "$book" > "$work/soffice.log" 2>&1 || { cat "$work/soffice.log"; exit 1; }

base=$(basename "$book" .xlsx)
status=0
check() {  # sheet title, expected CSV
  local got="$work/out/$base-$1.csv"
  if [ ! -f "$got" ]; then
    echo "missing sheet $1; LibreOffice wrote: $(ls "$work/out")"
    status=1
    return
  fi
  if ! diff <(printf '%s' "$2") "$got"; then
    echo "sheet $1 differs"
    status=1
  fi
}
check first $'1,2.5,TRUE\n,text with space ,-7\n31,007,"a,b"\n12345678901234567890,inf,FALSE\n'
check second $'x,y\n3.25,0.1\n,\n0.0000001,"multi\nline"\n'
check 'Sheet (2)' $'caf,_x0041_,<&>\n'
# Control characters and a literal _x0041_ come back as they were; LibreOffice
# itself keeps line breaks in a cell as LF, so the CR reads back as LF here.
check formulas $'=1+1,+A1,-x,@SUM(A1),  =x,\t-y,\357\274\2351,--7\n'
check escapes $'\abell,_x0041_,tab\there,"cr\nlf\n",\342\200\242 \303\251\360\237\230\200,\303\277,\\d\n'
# Each title is kept as the tool gave it: LibreOffice renames a sheet whose
# title it takes for one in use.
for ((k = 0; k < ${#pairs[@]}; k += 2)); do
  x=$work/out/$base-${pairs[k]} y=$work/out/$base-${pairs[k + 1]}
  if ! { [ -f "$x.csv" ] && [ -f "$y (2).csv" ]; } && ! { [ -f "$y.csv" ] && [ -f "$x (2).csv" ]; }; then
    echo "titles ${pairs[k]} and ${pairs[k + 1]} not kept; LibreOffice wrote: $(ls "$work/out")"
    status=1
  fi
done
sheets=$((5 + ${#pairs[@]}))
[ "$(ls "$work/out" | wc -l)" -eq $sheets ] || { echo "expected $sheets sheets: $(ls "$work/out")"; status=1; }
exit $status
