// Builds the folder that the reader matrix merges, and the table of every
// cell that a reader should find in the workbook made from it.
//
// The small files are written by hand: fixture/X.csv, with the cells it must
// give in fixture/X.expected (lines "REF <TAB> TYPE <TAB> VALUE", escaped as in
// dump_format.js). The large ones, and the files whose names need cleaning
// before they can title a sheet, are made here, each together with the cells
// it is meant to give. Nothing here looks at a workbook.
//
// Usage: node make_fixture.js FIXTURE-DIR OUT-DIR [inline|options]
//   inline                 the folder of texts written inline (inline_texts)
//   options                the folder merged with every option of the layout
//                          (layout_options)
//   OUT-DIR/in/            the folder to merge
//   OUT-DIR/expected.tsv   the sheets in order, then every cell
//   OUT-DIR/sheet_rows, OUT-DIR/errors.expected
//                          options: the rows a sheet takes, and the line the
//                          merge writes on standard error
'use strict';

const fs = require('fs');
const path = require('path');
const {cell_ref, date_serial, dump_writer, number_text, parse_ref, unescape_text} = require('./dump_format');

const max_text = 32767;     // UTF-16 code units in one cell
const max_columns = 16384;  // cells in one row

// Files whose names need cleaning. A title may not hold [ ] : * ? / \ (each
// becomes _, and / cannot stand in a file name at all), loses apostrophes at
// either end, is cut in the middle to 31 characters (the first 15, an
// ellipsis, the last 15), and an empty one becomes "Sheet". The files of
// one group end up with the same clean title: the first of them in the
// folder's listing takes it, the later ones " (2)", " (3)", ... in turn,
// their names cut in the middle so that the whole stays within 31
// characters. "History" and the starting sheet's "Sheet" are in use from the
// start, so their numbers begin at 2. The letter case of a title does not
// matter when comparing, but each file keeps its own. A member is [file,
// title], and for a name that is cut, also the base of its numbered titles.
const title_groups = [
  {taken: false, files: [['[brackets].csv', '_brackets_']]},
  {taken: false, files: [['a:b*c?d\\e.csv', 'a_b_c_d_e']]},
  {taken: false, files: [["'quoted'.csv", 'quoted']]},
  {taken: false, files: [['café ☕.csv', 'café ☕']]},
  {taken: false, files: [['q?.csv', 'q_'], ['q*.csv', 'q_'], ['q_.csv', 'q_']]},
  {taken: false, files: [['Quarterly results for the northern region.csv', 'Quarterly resul…northern region']]},
  {taken: false, files: [['Quarterly results for the northern division.csv', 'Quarterly resul…rthern division']]},
  {
    taken: false,
    files: [
      ['Sales export of the northern region 2024-01-31.csv', 'Sales export of…gion 2024-01-31',
       'Sales export …on 2024-01-31'],
      ['Sales export of the southern region 2024-01-31.csv', 'Sales export of…gion 2024-01-31',
       'Sales export …on 2024-01-31'],
    ],
  },
  {taken: true, files: [['History.csv', 'History'], ['HISTORY.csv', 'HISTORY']]},
  {taken: true, files: [['Sheet.csv', 'Sheet'], ["''.csv", 'Sheet']]},
];

// Hand-written files that are part of a title group (the others are titled
// after their stem).
const hand_written_in_groups = new Set(['History.csv', 'Sheet.csv']);

// A numbered title: the name's own base for the suffix where it has one
// (a long name, cut in the middle to leave room), else the title cut short.
function numbered(member, n) {
  const suffix = ` (${n})`;
  const base = member[2] ?? member[1];
  return base.slice(0, 31 - suffix.length) + suffix;  // the titles here are within the BMP
}

// cells: [ref, type, value] of one sheet.
function add_file(files, name, bytes, cells) {
  files.set(name, {bytes, cells});
}

function hand_written(fixture, files) {
  for (const name of fs.readdirSync(fixture)) {
    if (!name.endsWith('.csv')) continue;
    const stem = name.slice(0, -4);
    const lines = fs.readFileSync(path.join(fixture, stem + '.expected'), 'utf8').split('\n');
    const cells = [];
    lines.forEach((line, i) => {
      if (line === '' || line.startsWith('#')) return;
      const [ref, type, value, ...rest] = line.split('\t');
      if (!parse_ref(ref) || !['n', 's', 'b'].includes(type) || value === undefined || rest.length) {
        throw new Error(`${stem}.expected: line ${i + 1}: ${JSON.stringify(line)}`);
      }
      cells.push([ref, type, unescape_text(value)]);
    });
    add_file(files, name, fs.readFileSync(path.join(fixture, name)), cells);
  }
}

function title_files(files) {
  let n = 0;
  for (const group of title_groups) {
    for (const [name] of group.files) {
      if (hand_written_in_groups.has(name)) continue;
      ++n;
      add_file(files, name, `file ${n}\n`, [['A1', 's', `file ${n}`]]);
    }
  }
}

// A text as long as a cell holds, as a plain field, as a quoted field with
// line ends and characters that XML escapes, as a string literal of control
// characters and as one of characters beyond the BMP (two UTF-16 units each).
function long_texts(files) {
  const words = 'Sphinx of black quartz judge my vow ';
  const plain = words.repeat(Math.ceil(max_text / words.length)).slice(0, max_text);
  const chunk = '$ line & <tag> "q"\n';
  const quoted = chunk.repeat(Math.ceil(max_text / chunk.length)).slice(0, max_text);
  const controls = 'ab\x01\t'.repeat(8191) + 'end';
  const astral = '\u{1F600}'.repeat(16383) + 'x';
  for (const t of [plain, quoted, controls, astral]) {
    if (t.length !== max_text) throw new Error(`a long text of ${t.length} units`);
  }
  const csv = [
    `${plain},after`,
    `"${quoted.replace(/"/g, '""')}"`,
    `'${'ab\\x01\\t'.repeat(8191)}end'`,
    `'${'\\U0001F600'.repeat(16383)}x'`,
  ].join('\n') + '\n';
  add_file(files, 'long.csv', csv, [
    ['A1', 's', plain],
    ['B1', 's', 'after'],
    ['A2', 's', quoted],
    ['A3', 's', controls],
    ['A4', 's', astral],
  ]);
}

// A row of every column a sheet has, numbers, texts and booleans in turn; a
// row whose only cell is the last column; a row whose only cell is the first.
function wide_rows(files) {
  const fields = [];
  const cells = [];
  for (let c = 1; c <= max_columns; ++c) {
    const ref = cell_ref(1, c);
    if (c === max_columns) {
      fields.push('last');
      cells.push([ref, 's', 'last']);
    } else if (c % 4 === 1) {
      fields.push(String(c));
      cells.push([ref, 'n', String(c)]);
    } else if (c % 4 === 2) {
      fields.push(`c${c}`);
      cells.push([ref, 's', `c${c}`]);
    } else if (c % 4 === 3) {
      fields.push(`${c}.5`);
      cells.push([ref, 'n', number_text(c + 0.5)]);
    } else {
      const b = (c / 4) % 2 === 1;
      fields.push(b ? 'True' : 'False');
      cells.push([ref, 'b', String(b)]);
    }
  }
  const csv = [fields.join(','), 'None,'.repeat(max_columns - 1) + 'end', 'first'].join('\n') + '\n';
  cells.push([cell_ref(2, max_columns), 's', 'end'], ['A3', 's', 'first']);
  add_file(files, 'wide.csv', csv, cells);
}

// A few thousand records: every hundredth line is blank (an empty row that
// keeps the later rows in place), every seventh record has a gap (None) and
// one more field after it. Enough for a worksheet of more than one piece
// of compressed XML, so that a piece of the thorough codec is read too.
function many_rows(files) {
  const lines = [];
  const cells = [];
  for (let i = 1; i <= 10000; ++i) {
    if (i % 100 === 0) {
      lines.push('');
      continue;
    }
    const gap = i % 7 === 0;
    const b = i % 2 === 1;
    lines.push([i, `${i}.25`, `row ${i}`, b ? 'True' : 'False', gap ? 'None' : `'0${i}'`]
                   .concat(gap ? ['after gap'] : []).join(','));
    cells.push([`A${i}`, 'n', String(i)], [`B${i}`, 'n', number_text(i + 0.25)],
               [`C${i}`, 's', `row ${i}`], [`D${i}`, 'b', String(b)]);
    cells.push(gap ? [`F${i}`, 's', 'after gap'] : [`E${i}`, 's', `0${i}`]);
  }
  add_file(files, 'rows.csv', lines.join('\n') + '\n', cells);
}

// The rows that each sheet of the folder of layout_options holds, as the
// merge is told by the test seam CSVMERGE_TEST_SHEET_ROWS.
const options_sheet_rows = 16;

// The folder that make_workbook.sh merges with --header --split-rows
// --dates --sort, the sheets in the natural order of the names (written
// out here as a reader would sort them by hand). Every sheet's first row is
// its header. A text of each kind that starts like a formula, which gets
// the quote prefix and must read back as itself; each form of ISO date,
// which become dates, and texts that only look like one; a file of more
// rows than a sheet holds, split over two sheets, the second starting with
// the header again; names that sort by their numbers and one cut in the
// middle. Returns the sheets' titles in order.
function layout_options(files) {
  add_file(files, 'formulas.csv', [
    'kind,text',
    'equals,=1+1',
    'plus,+A1',
    'minus,-x',
    'at,@SUM(A1)',
    'spaces,"  =x"',
    'tab,\t+y',
    'full-width equals,\'\\uff1d1\'',
    'full-width plus,\'\\uff0b1\'',
    'full-width minus,\'\\uff0d1\'',
    'full-width at,\'\\uff20x\'',
    'two signs,--7',
    'a long negative integer,-12345678901234567890',
    'minus infinity,-1e400',
    'no formula,a=b',
  ].join('\n') + '\n', [
    ['A1', 's', 'kind'], ['B1', 's', 'text'],
    ['A2', 's', 'equals'], ['B2', 's', '=1+1'],
    ['A3', 's', 'plus'], ['B3', 's', '+A1'],
    ['A4', 's', 'minus'], ['B4', 's', '-x'],
    ['A5', 's', 'at'], ['B5', 's', '@SUM(A1)'],
    ['A6', 's', 'spaces'], ['B6', 's', '  =x'],
    ['A7', 's', 'tab'], ['B7', 's', '\t+y'],
    ['A8', 's', 'full-width equals'], ['B8', 's', '\uff1d1'],
    ['A9', 's', 'full-width plus'], ['B9', 's', '\uff0b1'],
    ['A10', 's', 'full-width minus'], ['B10', 's', '\uff0d1'],
    ['A11', 's', 'full-width at'], ['B11', 's', '\uff20x'],
    ['A12', 's', 'two signs'], ['B12', 's', '--7'],
    ['A13', 's', 'a long negative integer'], ['B13', 's', '-12345678901234567890'],
    ['A14', 's', 'minus infinity'], ['B14', 's', '-inf'],
    ['A15', 's', 'no formula'], ['B15', 's', 'a=b'],
  ]);
  // [field, the date's parts or a text that stays a text]
  const date_fields = [
    ['2024-03-01', [2024, 3, 1]],
    ['2024-03-01 14:05', [2024, 3, 1, 14, 5]],
    ['2024-03-01T14:05:09', [2024, 3, 1, 14, 5, 9]],
    ['2024-03-01 14:05:09.5', [2024, 3, 1, 14, 5, 9, '5']],
    ['2024-03-01T23:59:59.123', [2024, 3, 1, 23, 59, 59, '123']],
    ['2024-03-01 14:05:09.123456', [2024, 3, 1, 14, 5, 9, '123456']],
    ['2024-03-01 00:00', [2024, 3, 1, 0, 0]],
    ['1900-03-01', [1900, 3, 1]],
    ['9999-12-31T23:59:59', [9999, 12, 31, 23, 59, 59]],
    ['2024-02-30', 'no such day'],
    ['1900-02-28', 'before the serial dates'],
    ['03/01/2024', 'another form'],
    ['MAR 3', 'a month name'],
  ];
  const date_cells = [['A1', 's', 'when'], ['B1', 's', 'what']];
  date_fields.forEach(([field, value], i) => {
    const row = i + 2;
    if (Array.isArray(value)) {
      const format = value.length > 3 ? 'yyyy-mm-dd hh:mm:ss' : 'yyyy-mm-dd';
      date_cells.push([`A${row}`, 'd', number_text(date_serial(...value)), {format}]);
      date_cells.push([`B${row}`, 's', 'a date']);
    } else {
      date_cells.push([`A${row}`, 's', field], [`B${row}`, 's', value]);
    }
  });
  add_file(files, 'dates.csv',
           ['when,what', ...date_fields.map(([field, value]) => `${field},${Array.isArray(value) ? 'a date' : value}`)]
               .join('\n') + '\n',
           date_cells);
  // The header and 20 records: the header and 15 on the first sheet, the
  // header again and the other 5 on the second.
  const big_lines = ['n,square'];
  const big_first = [['A1', 's', 'n'], ['B1', 's', 'square']];
  const big_second = [['A1', 's', 'n'], ['B1', 's', 'square']];
  for (let n = 1; n <= options_sheet_rows + 4; ++n) {
    big_lines.push(`${n},${n * n}`);
    const [cells, row] = n < options_sheet_rows ? [big_first, n + 1] : [big_second, n - (options_sheet_rows - 1) + 1];
    cells.push([`A${row}`, 'n', String(n)], [`B${row}`, 'n', String(n * n)]);
  }
  add_file(files, 'big.csv', big_lines.join('\n') + '\n', big_first);
  files.get('big.csv').continued = big_second;
  add_file(files, 'day10.csv', 'day\n10\n', [['A1', 's', 'day'], ['A2', 'n', '10']]);
  add_file(files, 'day2.csv', 'day\n2\n', [['A1', 's', 'day'], ['A2', 'n', '2']]);
  add_file(files, 'dpc-covid19-ita-regioni-20200224.csv', 'data\n24\n', [['A1', 's', 'data'], ['A2', 'n', '24']]);
  files.get('dpc-covid19-ita-regioni-20200224.csv').title = 'dpc-covid19-ita…egioni-20200224';
}

// The sheets of layout_options, in the natural order of the files' names,
// a continuation after its file.
const options_order = [
  ['big.csv', 'big'], ['big.csv', 'big (2)'], ['dates.csv', 'dates'], ['day2.csv', 'day2'],
  ['day10.csv', 'day10'], ['dpc-covid19-ita-regioni-20200224.csv', 'dpc-covid19-ita…egioni-20200224'],
  ['formulas.csv', 'formulas'],
];

// The folder's entries in the order the file system lists them, which is the
// order the sheets take.
function listing(folder) {
  const dir = fs.opendirSync(folder);
  const names = [];
  for (let entry; (entry = dir.readSync()) !== null;) names.push(entry.name);
  dir.closeSync();
  return names;
}

// The texts that go inline into their cells: the shared strings take
// distinct texts only up to their limit of 4 MiB, which the long texts of
// the first rows fill, so every later short text is written in its cell
// (a long one still goes to the shared strings, without their table). Then
// a mix of texts, numbers and booleans, and thousands of rows of distinct
// texts, so that several pieces of the worksheet, mostly text, go through
// the codec for text, one after the other. In a folder of its own: the
// file that fills the shared strings would change, in the sheets listed
// after it, which texts are shared.
function inline_texts(files) {
  const lines = [];
  const cells = [];
  let row = 0;
  const filler_length = 30000;
  for (let filled = 0; filled <= 4.5 * 1024 * 1024; filled += filler_length) {
    ++row;
    const text = `filler ${row} `.padEnd(filler_length, 'abcdefghij'[row % 10]);
    lines.push(text);
    cells.push([`A${row}`, 's', text]);
  }
  // Texts of every length up to a cell's limit.
  for (const length of [100, 1000, 2000, 4000, 8000, 16000, max_text]) {
    ++row;
    const text = `long ${length} `.padEnd(length, 'xyz');
    lines.push(text);
    cells.push([`A${row}`, 's', text]);
  }
  // [the CSV field, the type, the value] of each column, for row i.
  const mixed = (i) => [
    [`a & b < c > d ${i}`, 's', `a & b < c > d ${i}`],
    [`"quoted ""words"" ${i}"`, 's', `quoted "words" ${i}`],
    [`  spaced ${i} out  `, 's', `  spaced ${i} out  `],
    [`"two\nlines ${i}"`, 's', `two\nlines ${i}`],
    // The dialogue reads ASCII: other characters come from a string literal.
    [`'caf\\u00e9 \\u2615 \\U0001F600 ${i}'`, 's', `caf\u00e9 \u2615 \u{1F600} ${i}`],
    ['42', 'n', '42'],
    ['-7.25', 'n', number_text(-7.25)],
    ['True', 'b', 'true'],
    [`<tag attr="x"> ${i}`, 's', `<tag attr="x"> ${i}`],
  ];
  for (let i = 0; i < 2000; ++i) {
    ++row;
    const columns = mixed(i);
    columns.forEach(([, type, value], c) => cells.push([cell_ref(row, c + 1), type, value]));
    lines.push(columns.map(([field]) => field).join(','));
  }
  // Distinct prose, most of each row's XML.
  const words = ['order', 'parcel', 'shipped', 'late', 'customer', 'invoice', 'north', 'delivery', 'paid', 'window'];
  for (let i = 0; i < 30000; ++i) {
    ++row;
    let text = `note ${i}:`;
    for (let w = 0; w < 12; ++w) text += ' ' + words[(i * 7 + w * 3 + (i >> w)) % words.length];
    lines.push(`${i},${text}`);
    cells.push([`A${row}`, 'n', String(i)], [`B${row}`, 's', text]);
  }
  add_file(files, 'inline.csv', lines.join('\n') + '\n', cells);
}

function main() {
  const [fixture, out, variant] = process.argv.slice(2);
  if (!fixture || !out) throw new Error('usage: make_fixture.js FIXTURE-DIR OUT-DIR [inline]');
  const files = new Map();
  if (variant === 'inline') {
    inline_texts(files);
  } else if (variant === 'options') {
    layout_options(files);
  } else {
    hand_written(fixture, files);
    title_files(files);
    long_texts(files);
    wide_rows(files);
    many_rows(files);
  }

  const folder = path.join(out, 'in');
  fs.rmSync(folder, {recursive: true, force: true});
  fs.mkdirSync(folder, {recursive: true});
  for (const [name, file] of files) fs.writeFileSync(path.join(folder, name), file.bytes);
  // Entries that are no ".csv" file by the exact extension: no sheet.
  fs.writeFileSync(path.join(folder, 'notes.txt'), '1,2\n');
  fs.writeFileSync(path.join(folder, 'upper.CSV'), '1,2\n');

  const order = listing(folder).filter((name) => files.has(name));
  const titles = new Map();
  for (const group of title_groups) {
    let n = group.taken ? 2 : 1;
    for (const name of order) {
      const member = group.files.find(([file]) => file === name);
      if (!member) continue;
      titles.set(name, n === 1 ? member[1] : numbered(member, n));
      ++n;
    }
  }

  const expected = fs.createWriteStream(path.join(out, 'expected.tsv'));
  const dump = new dump_writer(expected);
  if (variant === 'options') {
    // What make_workbook.sh tells the merge, and what the merge must say.
    fs.writeFileSync(path.join(out, 'sheet_rows'), `${options_sheet_rows}\n`);
    const dates = files.get('dates.csv').cells.filter(([, type]) => type === 'd').length;
    fs.writeFileSync(path.join(out, 'errors.expected'), `csvmerge: in/dates.csv: ${dates} cells stored as dates\n`);
    options_order.forEach(([, title], i) => dump.sheet(title, i + 1));
    for (const [name, title] of options_order) {
      const file = files.get(name);
      const cells = title.endsWith(' (2)') ? file.continued : file.cells;
      for (const [ref, type, value, attributes] of cells) dump.cell(title, ref, type, value, attributes);
    }
    dump.flush();
    expected.end();
    return;
  }
  order.forEach((name, i) => dump.sheet(titles.get(name) ?? name.slice(0, -4), i + 1));
  for (const name of order) {
    const title = titles.get(name) ?? name.slice(0, -4);
    for (const [ref, type, value] of files.get(name).cells) dump.cell(title, ref, type, value);
  }
  dump.flush();
  expected.end();
}

main();
