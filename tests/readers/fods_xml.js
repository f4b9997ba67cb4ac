// Prints a flat ODF spreadsheet (.fods, as LibreOffice writes it) as a dump
// of dump_format.js. Rows and cells may stand for several in a row
// (number-rows-repeated, number-columns-repeated). A cell's type is
// office:value-type: "float" (office:value), "boolean"
// (office:boolean-value) or "string", whose text is in its <text:p>
// paragraphs, one per line, with <text:s text:c="N"/> for N spaces,
// <text:tab/> and <text:line-break/>. LibreOffice holds a workbook's boolean
// cell as the formula TRUE() or FALSE() with the value 1 or 0, and shows
// TRUE or FALSE: such a cell is a boolean here. A "date" cell holds its
// day and time in office:date-value. Any other formula is shown as its own
// type, which the comparer reports.
// Usage: node fods_xml.js FILE.fods
'use strict';

const fs = require('fs');
const {SaxesParser} = require('saxes');
const {cell_ref, dump_writer, iso_serial, number_text} = require('./dump_format');

const booleans = {'of:=TRUE()': ['1', 'true'], 'of:=FALSE()': ['0', 'false']};

// [type, value] of a cell as the dump writes it.
function typed(cell) {
  if (cell.formula !== undefined) {
    const b = booleans[cell.formula];
    if (b && cell.type === 'float' && cell.value === b[0]) return ['b', b[1]];
    return [`formula=${cell.formula}`, String(cell.value)];
  }
  if (cell.type === 'float') return ['n', number_text(Number(cell.value))];
  if (cell.type === 'boolean') return ['b', cell.value];
  if (cell.type === 'date') return ['d', number_text(iso_serial(cell.value))];
  if (cell.type === 'string') return ['s', cell.paragraphs.join('\n')];
  return [`value-type=${cell.type}`, String(cell.value)];
}

function main() {
  const parser = new SaxesParser({xmlns: false});
  const out = new dump_writer();
  const titles = [];
  const lines = [];
  let row = 0;       // rows before the current one in the current sheet
  let row_repeat = 1;
  let column = 0;    // columns before the current cell
  let cell = null;   // the current cell with a value: {type, value, repeat, paragraphs}
  let paragraph = null;
  let in_text = 0;   // depth inside a <text:p>

  parser.on('opentag', (tag) => {
    const a = tag.attributes;
    switch (tag.name) {
      case 'table:table':
        titles.push(a['table:name']);
        row = 0;
        return;
      case 'table:table-row':
        row_repeat = Number(a['table:number-rows-repeated'] ?? 1);
        column = 0;
        return;
      case 'table:table-cell':
      case 'table:covered-table-cell': {
        const repeat = Number(a['table:number-columns-repeated'] ?? 1);
        const type = a['office:value-type'];
        if (type === undefined) {
          column += repeat;
          cell = null;
        } else {
          cell = {type, repeat, paragraphs: [], formula: a['table:formula'],
                  value: type === 'boolean' ? a['office:boolean-value']
                       : type === 'date' ? a['office:date-value'] : a['office:value']};
        }
        return;
      }
      case 'text:p':
        if (cell) {
          paragraph = '';
          in_text = 1;
        }
        return;
      default:
        if (in_text) {
          ++in_text;
          if (tag.name === 'text:s') paragraph += ' '.repeat(Number(a['text:c'] ?? 1));
          else if (tag.name === 'text:tab') paragraph += '\t';
          else if (tag.name === 'text:line-break') paragraph += '\n';
        }
    }
  });
  parser.on('text', (t) => {
    if (in_text) paragraph += t;
  });
  parser.on('closetag', (tag) => {
    if (tag.name === 'text:p' && in_text === 1) {
      cell.paragraphs.push(paragraph);
      in_text = 0;
    } else if (in_text) {
      --in_text;
    } else if ((tag.name === 'table:table-cell' || tag.name === 'table:covered-table-cell') && cell) {
      const [type, value] = typed(cell);
      for (let r = 1; r <= row_repeat; ++r) {
        for (let c = 1; c <= cell.repeat; ++c) {
          lines.push([titles.length - 1, cell_ref(row + r, column + c), type, value]);
        }
      }
      column += cell.repeat;
      cell = null;
    } else if (tag.name === 'table:table-row') {
      row += row_repeat;
    }
  });
  parser.write(fs.readFileSync(process.argv[2], 'utf8')).close();

  titles.forEach((title, i) => out.sheet(title, i + 1));
  for (const [sheet, ref, type, value] of lines) out.cell(titles[sheet], ref, type, value);
  out.flush();
}

main();
