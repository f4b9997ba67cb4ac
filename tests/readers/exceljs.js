// Reads a workbook with the npm package exceljs and prints the dump of
// dump_format.js, in either of its two reading modes: "whole" loads the
// workbook into memory, "stream" reads it sheet by sheet and row by row.
// (A cell's numFmt and alignment.wrapText, and a column's width, are there
// for a later look at styles.)
// Usage: node exceljs.js whole|stream BOOK.xlsx
'use strict';

const ExcelJS = require('exceljs');
const {cell_line, cell_ref, dump_writer, number_text} = require('./dump_format');

const value_types = ExcelJS.ValueType;

// [type, value] of one cell; a type outside the dump's is reported by the comparer.
function typed(cell) {
  switch (cell.type) {
    case value_types.Number: return ['n', number_text(cell.value)];
    case value_types.String: return ['s', cell.value];
    case value_types.SharedString: return ['s', cell.value];
    case value_types.Boolean: return ['b', String(cell.value)];
    case value_types.RichText: return ['s', cell.value.richText.map((run) => run.text).join('')];
    // A JavaScript Date of the serial's day and time, taken as UTC.
    case value_types.Date: return ['d', number_text(25569 + cell.value.getTime() / 86400000)];
    default: return [`type=${cell.type}`, String(cell.value)];
  }
}

// Calls emit(line) for every cell of the rows that each_row visits.
function dump_rows(emit, title, each_row) {
  each_row((row, row_number) => {
    row.eachCell({includeEmpty: false}, (cell, column) => {
      const [type, value] = typed(cell);
      emit(cell_line(title, cell_ref(row_number, column), type, value));
    });
  });
}

async function whole(file, out) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(file);
  const sheets = book.worksheets;
  sheets.forEach((sheet, i) => out.sheet(sheet.name, i + 1));
  for (const sheet of sheets) {
    dump_rows((line) => out.push(line), sheet.name, (f) => sheet.eachRow({includeEmpty: false}, f));
  }
}

// The styles are read too, so that a number of a date's format is a Date.
async function stream(file, out) {
  const reader = new ExcelJS.stream.xlsx.WorkbookReader(file, {
    sharedStrings: 'cache', worksheets: 'emit', hyperlinks: 'ignore', styles: 'cache', entries: 'ignore',
  });
  // Sheets come one at a time; their lines are kept until all are known.
  const titles = [];
  const lines = [];
  for await (const sheet of reader) {
    titles.push(sheet.name);
    for await (const row of sheet) {
      dump_rows((line) => lines.push(line), sheet.name, (f) => f(row, row.number));
    }
  }
  titles.forEach((title, i) => out.sheet(title, i + 1));
  for (const line of lines) out.push(line);
}

async function main() {
  const [mode, file] = process.argv.slice(2);
  const out = new dump_writer();
  if (mode === 'whole') await whole(file, out);
  else if (mode === 'stream') await stream(file, out);
  else throw new Error('usage: exceljs.js whole|stream BOOK.xlsx');
  out.flush();
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
