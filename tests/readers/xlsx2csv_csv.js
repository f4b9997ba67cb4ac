// Prints what `xlsx2csv --all` wrote as a dump of dump_format.js. Its CSV
// ends records with LF only (a CR is an ordinary character), quotes a field
// that holds a comma, a double quote or LF, and doubles the double quotes
// inside. CSV has no types and no way to tell an empty text from no cell, so
// every non-empty field is a cell of type "?".
// Usage: node xlsx2csv_csv.js SHEETS.csv
'use strict';

const fs = require('fs');
const {cell_ref, dump_writer} = require('./dump_format');

// The records of a CSV text, each an array of fields.
function records(text) {
  const out = [];
  let record = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const ch = text[i];
    if (quoted) {
      if (ch !== '"') field += ch;
      else if (text[i + 1] === '"') field += text[i++];
      else quoted = false;
    } else if (ch === '"') {
      quoted = true;
    } else if (ch === ',') {
      record.push(field);
      field = '';
    } else if (ch === '\n') {
      record.push(field);
      out.push(record);
      record = [];
      field = '';
    } else {
      field += ch;
    }
  }
  if (field !== '' || record.length) {
    record.push(field);
    out.push(record);
  }
  return out;
}

function main() {
  const out = new dump_writer();
  const titles = [];
  const cells = [];
  let row = 0;
  for (const record of records(fs.readFileSync(process.argv[2], 'utf8'))) {
    const header = record.length === 1 && /^-------- ([0-9]+) - (.*)$/.exec(record[0]);
    if (header && Number(header[1]) === titles.length + 1) {
      titles.push(header[2]);
      row = 0;
      continue;
    }
    ++row;
    record.forEach((field, i) => {
      if (field !== '') cells.push([titles[titles.length - 1], cell_ref(row, i + 1), field]);
    });
  }
  titles.forEach((title, i) => out.sheet(title, i + 1));
  for (const [title, ref, value] of cells) out.cell(title, ref, '?', value);
  out.flush();
}

main();
