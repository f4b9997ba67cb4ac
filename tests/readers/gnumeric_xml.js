// Prints a gnumeric XML file (ssconvert's Gnumeric_XmlIO:sax:0) as a dump of
// dump_format.js. Cells are <gnm:Cell Row= Col= ValueType=>TEXT</gnm:Cell>
// with zero-based places; ValueType 20 is a boolean, 30 and 40 numbers, 60 a
// text (10, empty, is never written). Styles stand apart, each over a
// region of cells (<gnm:StyleRegion startCol= startRow= endCol= endRow=>
// around a <gnm:Style Format=>): a number in a region whose format shows a
// date is a date.
// Usage: node gnumeric_xml.js FILE.xml
'use strict';

const fs = require('fs');
const {SaxesParser} = require('saxes');
const {cell_ref, dump_writer, is_date_format, number_text} = require('./dump_format');

const types = {20: 'b', 30: 'n', 40: 'n', 60: 's'};

function main() {
  // gnumeric writes a carriage return in a text as a raw byte, which any XML
  // parser must read as a line feed; as a character reference it stays what
  // gnumeric meant. It writes its own line ends as LF only.
  const xml = fs.readFileSync(process.argv[2], 'utf8').replace(/\r/g, '&#13;');
  const parser = new SaxesParser({xmlns: false});
  const out = new dump_writer();
  const titles = [];
  const cells = [];
  const path = [];
  let text = null;
  let cell = null;
  const date_regions = [];  // per sheet: [start_row, start_column, end_row, end_column], 1-based
  let region = null;
  parser.on('opentag', (tag) => {
    path.push(tag.name);
    const parent = path[path.length - 2];
    if (tag.name === 'gnm:StyleRegion') {
      const a = tag.attributes;
      region = [Number(a.startRow) + 1, Number(a.startCol) + 1, Number(a.endRow) + 1, Number(a.endCol) + 1];
    }
    if (tag.name === 'gnm:Style' && region && is_date_format(tag.attributes.Format ?? 'General')) {
      (date_regions[titles.length - 1] ??= []).push(region);
    }
    if (tag.name === 'gnm:Name' && parent === 'gnm:Sheet') text = '';
    if (tag.name === 'gnm:Cell') {
      text = '';
      cell = {row: Number(tag.attributes.Row) + 1, column: Number(tag.attributes.Col) + 1,
              value_type: tag.attributes.ValueType, sheet: titles.length - 1};
      if (tag.attributes.ExprID !== undefined || tag.attributes.ValueType === undefined) cell.value_type = 'formula';
    }
  });
  parser.on('text', (t) => {
    if (text !== null) text += t;
  });
  parser.on('closetag', (tag) => {
    path.pop();
    if (tag.name === 'gnm:StyleRegion') region = null;
    if (tag.name === 'gnm:Name' && text !== null && cell === null) {
      titles.push(text);
      text = null;
    } else if (tag.name === 'gnm:Cell') {
      cells.push({...cell, text});
      text = null;
      cell = null;
    }
  });
  parser.write(xml).close();

  titles.forEach((title, i) => out.sheet(title, i + 1));
  for (const c of cells) {
    const type = types[c.value_type];
    const title = titles[c.sheet];
    if (!type) {
      // Shows up as a line that the comparer reports.
      out.cell(title, cell_ref(c.row, c.column), `ValueType=${c.value_type}`, c.text);
    } else if (type === 'n') {
      const date = (date_regions[c.sheet] ?? []).some(
          ([r0, c0, r1, c1]) => c.row >= r0 && c.row <= r1 && c.column >= c0 && c.column <= c1);
      out.cell(title, cell_ref(c.row, c.column), date ? 'd' : 'n', number_text(Number(c.text)));
    } else if (type === 'b') {
      out.cell(title, cell_ref(c.row, c.column), 'b', c.text === 'TRUE' ? 'true' : c.text === 'FALSE' ? 'false' : c.text);
    } else {
      out.cell(title, cell_ref(c.row, c.column), 's', c.text);
    }
  }
  out.flush();
}

main();
