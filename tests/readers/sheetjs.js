// Reads a workbook with the npm package xlsx (SheetJS) and prints the dump of
// dump_format.js. Cells are read with their raw values: t is "n", "s" or "b"
// and v the value, and with their number format, z: a number whose format
// the reader takes for a date's (SSF.is_date) is a date. (With cellStyles
// the sheets would also carry their column widths, !cols.)
// Usage: node sheetjs.js BOOK.xlsx
'use strict';

const XLSX = require('xlsx');
const {dump_writer, number_text, parse_ref} = require('./dump_format');

const types = {n: 'n', s: 's', b: 'b'};

function main() {
  const book = XLSX.readFile(process.argv[2], {cellDates: false, cellHTML: false, cellText: false, cellNF: true});
  const out = new dump_writer();
  book.SheetNames.forEach((title, i) => out.sheet(title, i + 1));
  for (const title of book.SheetNames) {
    const sheet = book.Sheets[title];
    const refs = Object.keys(sheet).filter((k) => !k.startsWith('!'));
    const place = (ref) => parse_ref(ref) ?? {row: 0, column: 0};
    refs.sort((a, b) => place(a).row - place(b).row || place(a).column - place(b).column);
    for (const ref of refs) {
      const cell = sheet[ref];
      const date = cell.t === 'n' && cell.z !== undefined && XLSX.SSF.is_date(cell.z);
      const type = date ? 'd' : types[cell.t] ?? `t=${cell.t}`;  // anything else is reported by the comparer
      const value = cell.t === 'n' ? number_text(cell.v) : String(cell.v);
      out.cell(title, ref, type, value);
    }
  }
  out.flush();
}

main();
