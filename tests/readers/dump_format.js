// The dump that every reader's adapter prints, and that the expected table is
// written in: one line per sheet, in the workbook's order, and one per cell,
// fields separated by tabs, UTF-8.
//
//   TITLE <TAB> <TAB> sheet <TAB> POSITION        a sheet; POSITION counts from 1
//   TITLE <TAB> REF <TAB> TYPE <TAB> VALUE [<TAB> NAME=VALUE ...]
//
// TYPE is n (a number), s (a text), b (a boolean: true or false), d (a
// date: a number that the reader shows as a date or gives as one) or ? (a
// reader that does not tell types apart, such as one that goes through CSV:
// VALUE is then the text that it shows). A number's VALUE is a decimal that
// reads back as the same double ("-0" for negative zero); a date's is its
// serial number so (the days since 1899-12-30, the time of day as their
// fraction). Cells with no value
// are not listed. Trailing NAME=VALUE fields are room for what some readers
// also tell about a cell (a number format, wrapping); they are carried along
// but not compared yet.
//
// TITLE and VALUE are escaped so that every line stays one line: \\ \t \n \r
// for a backslash, tab, line feed and carriage return, \xHH for the other
// control characters (DEL included), \uFFFE and \uFFFF for those two
// noncharacters. Every other character stands for itself.
'use strict';

function escape_text(text) {
  let out = '';
  for (const ch of text) {
    const code = ch.codePointAt(0);
    if (ch === '\\') out += '\\\\';
    else if (ch === '\t') out += '\\t';
    else if (ch === '\n') out += '\\n';
    else if (ch === '\r') out += '\\r';
    else if (code < 0x20 || code === 0x7f) out += '\\x' + code.toString(16).padStart(2, '0');
    else if (code === 0xfffe || code === 0xffff) out += '\\u' + code.toString(16).toUpperCase();
    else out += ch;
  }
  return out;
}

function unescape_text(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const ch = text[i];
    if (ch !== '\\') {
      out += ch;
      continue;
    }
    const next = text[++i];
    if (next === '\\') out += '\\';
    else if (next === 't') out += '\t';
    else if (next === 'n') out += '\n';
    else if (next === 'r') out += '\r';
    else if (next === 'x' && /^[0-9a-fA-F]{2}$/.test(text.substr(i + 1, 2))) {
      out += String.fromCharCode(parseInt(text.substr(i + 1, 2), 16));
      i += 2;
    } else if (next === 'u' && /^FFF[EF]$/i.test(text.substr(i + 1, 4))) {
      out += String.fromCharCode(parseInt(text.substr(i + 1, 4), 16));
      i += 4;
    } else {
      throw new Error(`bad escape \\${next} in ${JSON.stringify(text)}`);
    }
  }
  return out;
}

// 1 -> "A", 28 -> "AB", 16384 -> "XFD".
function column_letters(column) {
  let letters = '';
  for (let c = column; c > 0; c = Math.floor((c - 1) / 26)) {
    letters = String.fromCharCode(65 + ((c - 1) % 26)) + letters;
  }
  return letters;
}

function cell_ref(row, column) {
  return column_letters(column) + row;
}

// "AB12" -> {row: 12, column: 28}; null when it is no reference.
function parse_ref(ref) {
  const m = /^([A-Z]{1,3})([1-9][0-9]*)$/.exec(ref);
  if (!m) return null;
  let column = 0;
  for (const ch of m[1]) column = column * 26 + (ch.charCodeAt(0) - 64);
  return {row: Number(m[2]), column};
}

// A double as the dump writes it: shortest round trip, negative zero kept.
function number_text(x) {
  return Object.is(x, -0) ? '-0' : String(x);
}

function sheet_line(title, position) {
  return `${escape_text(title)}\t\tsheet\t${position}\n`;
}

function cell_line(title, ref, type, value, attributes = {}) {
  let line = `${escape_text(title)}\t${ref}\t${type}\t${escape_text(value)}`;
  for (const [name, v] of Object.entries(attributes)) line += `\t${name}=${escape_text(v)}`;
  return line + '\n';
}

// The serial number of a date and time of day, as the double nearest to
// its exact value: BigInt arithmetic written out as a decimal of more
// digits than any point halfway between two doubles has, with a last 1
// when the division goes on, which Number() rounds correctly. `fraction`
// is the digits of the fraction of a second.
function date_serial(year, month, day, hour = 0, minute = 0, second = 0, fraction = '') {
  const days = BigInt(Date.UTC(year, month - 1, day) / 86400000 + 25569);
  const scale = 10n ** BigInt(fraction.length);
  const n = (days * 86400n + BigInt(hour * 3600 + minute * 60 + second)) * scale + BigInt(fraction || '0');
  const d = 86400n * scale;
  let text = `${n / d}.`;
  let r = n % d;
  for (let i = 0; i < 80; ++i) {
    r *= 10n;
    text += String(r / d);
    r %= d;
  }
  if (r !== 0n) text += '1';
  return Number(text);
}

// The serial of an ISO date, or date and time ("2024-03-01", "2024-03-01
// 14:05", "2024-03-01T14:05:09.5"); NaN for any other text.
function iso_serial(text) {
  const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?)?$/.exec(text);
  if (!m) return NaN;
  const [y, mo, d, h, mi, s] = m.slice(1, 7).map((x) => Number(x ?? 0));
  return date_serial(y, mo, d, h, mi, s, m[7] ?? '');
}

// Whether a number format code shows a date or a time: a part of one (y,
// m, d, h, s) outside quoted text, escapes and [...] sections.
function is_date_format(code) {
  const bare = code.replace(/"[^"]*"/g, '').replace(/\\./g, '').replace(/\[[^\]]*\]/g, '');
  return code !== 'General' && /[ymdhs]/i.test(bare);
}

// Writes many lines through one buffer: a workbook has tens of thousands of cells.
class dump_writer {
  constructor(stream = process.stdout) {
    this.stream = stream;
    this.buffer = [];
    this.size = 0;
  }
  sheet(title, position) {
    this.push(sheet_line(title, position));
  }
  cell(title, ref, type, value, attributes) {
    this.push(cell_line(title, ref, type, value, attributes));
  }
  push(line) {
    this.buffer.push(line);
    this.size += line.length;
    if (this.size > 1 << 20) this.flush();
  }
  flush() {
    if (this.buffer.length) this.stream.write(this.buffer.join(''));
    this.buffer = [];
    this.size = 0;
  }
}

// Reads a dump: {sheets: [title...], cells: Map("title\tref" -> {title, ref,
// type, value, attributes}), problems: [text...]} where problems lists lines
// that are malformed or say a cell twice.
function parse_dump(text) {
  const sheets = [];
  const cells = new Map();
  const problems = [];
  const lines = text.split('\n');
  if (lines[lines.length - 1] === '') lines.pop();
  lines.forEach((line, index) => {
    const fields = line.split('\t');
    const where = `line ${index + 1}`;
    if (fields.length < 4) {
      problems.push(`${where}: fewer than four fields: ${JSON.stringify(line)}`);
      return;
    }
    let title;
    let value;
    try {
      title = unescape_text(fields[0]);
      value = unescape_text(fields[3]);
    } catch (e) {
      problems.push(`${where}: ${e.message}`);
      return;
    }
    if (fields[1] === '' && fields[2] === 'sheet') {
      sheets.push(title);
      return;
    }
    if (!parse_ref(fields[1]) || !['n', 's', 'b', 'd', '?'].includes(fields[2])) {
      problems.push(`${where}: no cell reference or type: ${JSON.stringify(line)}`);
      return;
    }
    const attributes = {};
    for (const f of fields.slice(4)) {
      const eq = f.indexOf('=');
      attributes[f.slice(0, eq)] = unescape_text(f.slice(eq + 1));
    }
    const key = `${title}\t${fields[1]}`;
    if (cells.has(key)) problems.push(`${where}: a second value for '${title}'!${fields[1]}`);
    cells.set(key, {title, ref: fields[1], type: fields[2], value, attributes});
  });
  return {sheets, cells, problems};
}

module.exports = {
  escape_text,
  unescape_text,
  column_letters,
  cell_ref,
  parse_ref,
  number_text,
  date_serial,
  iso_serial,
  is_date_format,
  sheet_line,
  cell_line,
  dump_writer,
  parse_dump,
};
