// Compares what one reader read (its dump) with the expected table, cell by
// cell: place, type and value, and the sheets with their order. A reader's
// own known limits are written next to its adapter, in READER.limits, one per
// line:
//
//   RULE [ARGUMENT ...]: REASON
//
// Each rule says how that reader is known to differ (see `rules` below);
// they apply in the order written. A
// limit that no cell needs any more is an error too, so that the
// written-down list stays true.
//
// Usage: node compare.js READER EXPECTED.tsv DUMP.tsv READER.limits
// Prints "READER: all N cells match ..." or the mismatches (the first 20), and
// exits non-zero on any mismatch.
'use strict';

const fs = require('fs');
const {escape_text, parse_dump, parse_ref} = require('./dump_format');

const shown_mismatches = 20;

// The escape of the workbook format, as the writer applies it: a control
// character other than tab, LF and CR, and the noncharacters U+FFFE and
// U+FFFF, become _xHHHH_ (capital hex digits), and an underscore that would
// start such an escape, in either letter case, becomes _x005F_.
function format_escaped(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) {
    const ch = text[i];
    const code = ch.charCodeAt(0);
    if ((code < 0x20 && ch !== '\t' && ch !== '\n' && ch !== '\r') || code === 0xfffe || code === 0xffff) {
      out += '_x' + code.toString(16).toUpperCase().padStart(4, '0') + '_';
    } else if (ch === '_' && /^_[xX][0-9a-fA-F]{1,4}_/.test(text.slice(i, i + 7))) {
      out += '_x005F_';
    } else {
      out += ch;
    }
  }
  return out;
}


const number_pattern = /^[-+]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][-+]?[0-9]+)?$/;

// A rule has either view(cell, args), which returns the cell as the reader
// shows it (a copy with other fields), null for no cell, or the same object
// when the rule does not touch it; or accepts(view, got, args), which says
// whether a cell that does not match is one that the rule explains.
const rules = {
  // The reader gives every cell as text (it goes through CSV); a number
  // matches a text that denotes the same double, a boolean the reader's two
  // words, given as arguments.
  untyped: {
    arity: 2,
    view: (c, [yes, no]) => ({...c, type: '?', value: c.kind === 'b' ? (c.value === 'true' ? yes : no) : c.value}),
  },
  // The reader does not decode _xHHHH_: it shows the text as it stands in the XML.
  'no-escape-decoding': {
    arity: 0,
    view: (c) => (c.kind === 's' && format_escaped(c.value) !== c.value ? {...c, value: format_escaped(c.value)} : c),
  },
  // The reader drops one character (given in hex) from texts.
  'drops-character': {
    arity: 1,
    view: (c, [hex]) => {
      const ch = String.fromCharCode(parseInt(hex, 16));
      return c.kind === 's' && c.value.includes(ch) ? {...c, value: c.value.split(ch).join('')} : c;
    },
  },
  // In a text that holds a line feed, a carriage return, or a CR LF pair,
  // comes back as one line feed.
  'cr-as-lf-beside-lf': {
    arity: 0,
    view: (c) => (c.kind === 's' && c.value.includes('\r') && c.value.includes('\n')
                      ? {...c, value: c.value.replace(/\r\n?/g, '\n')} : c),
  },
  // The reader takes "_x" and one to three hex digits and "_" for the
  // character of that code too, although the format's escape has four digits.
  'decodes-short-escapes': {
    arity: 0,
    view: (c) => {
      if (c.kind !== 's') return c;
      const decoded = c.value.replace(/_x([0-9a-fA-F]{1,3})_/g, (m, hex) => String.fromCharCode(parseInt(hex, 16)));
      return decoded === c.value ? c : {...c, value: decoded};
    },
  },
  // Characters that XML 1.0 cannot hold (control characters other than tab,
  // LF and CR; U+FFFE and U+FFFF) are lost: the reader's XML output, which the
  // adapter reads, leaves them out.
  'drops-non-xml-characters': {
    arity: 0,
    view: (c) => {
      if (c.kind !== 's') return c;
      const kept = c.value.replace(/[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]/g, '');
      return kept === c.value ? c : {...c, value: kept};
    },
  },
  // An empty text comes back as no cell.
  'empty-text-absent': {
    arity: 0,
    view: (c) => (c.kind === 's' && c.value === '' ? null : c),
  },
  // Negative zero comes back as zero.
  'negative-zero': {
    arity: 0,
    view: (c) => (c.kind === 'n' && Object.is(Number(c.value), -0) ? {...c, value: '0'} : c),
  },
  // Numbers are kept to this many significant digits.
  digits: {
    arity: 1,
    view: (c, [n]) => {
      if (c.kind !== 'n') return c;
      const x = Number(c.value);
      return Object.is(Number(x.toPrecision(Number(n))), x) ? c : {...c, digits: Number(n)};
    },
  },
  // Date cells come back within this many seconds of their value: the
  // reader holds or writes a time of day to that precision.
  'dates-within': {
    arity: 1,
    accepts: (view, got, [seconds]) =>
      view.kind === 'd' && got.type === 'd' && number_pattern.test(got.value) &&
      Math.abs(Number(got.value) - Number(view.value)) * 86400 <= Number(seconds),
  },
  // The reader shows a date cell as its format does (yyyy-mm-dd, or
  // yyyy-mm-dd hh:mm:ss with the seconds cut to whole ones), as text.
  'dates-as-text': {
    arity: 0,
    view: (c) => {
      if (c.kind !== 'd') return c;
      // A ten-thousandth of a second more, so that a whole second just
      // below its value in binary is not cut to the one before.
      const ms = Math.floor(((Number(c.value) - 25569) * 86400 + 1e-4)) * 1000;
      const iso = new Date(ms).toISOString();  // YYYY-MM-DDTHH:MM:SS.000Z
      const shown = c.attributes.format === 'yyyy-mm-dd' ? iso.slice(0, 10) : `${iso.slice(0, 10)} ${iso.slice(11, 19)}`;
      return {...c, kind: 's', type: '?', value: shown};
    },
  },
  // Cells right of this column are not read.
  'max-columns': {
    arity: 1,
    view: (c, [n]) => (parse_ref(c.ref).column > Number(n) ? null : c),
  },
  // A character of several UTF-8 bytes may come back as one to four U+FFFD
  // where its bytes fall on both sides of a boundary between the reader's
  // chunks of input; everything else must be as expected.
  'splits-utf8-at-chunks': {
    arity: 0,
    accepts: (view, got) => {
      if (view.kind !== 's' || got.type !== view.type || !got.value.includes('\uFFFD')) return false;
      const g = got.value;
      let i = 0;
      for (const ch of view.value) {
        if (g.startsWith(ch, i)) {
          i += ch.length;
        } else if (ch.codePointAt(0) >= 0x80 && g[i] === '\uFFFD') {
          for (let n = 0; n < 4 && g[i] === '\uFFFD'; ++n) ++i;
        } else {
          return false;
        }
      }
      return i === g.length;
    },
  },
};

function read_limits(file) {
  const limits = [];
  const problems = [];
  if (!fs.existsSync(file)) return {limits, problems};
  fs.readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
    if (line.trim() === '' || line.startsWith('#')) return;
    const m = /^([a-z0-9-]+)((?: [^ :]+)*): (\S.*)$/.exec(line);
    const where = `${file}: line ${i + 1}`;
    if (!m) return problems.push(`${where}: not "RULE [ARGUMENT ...]: REASON": ${line}`);
    const rule = rules[m[1]];
    const args = m[2].trim() === '' ? [] : m[2].trim().split(' ');
    if (!rule) return problems.push(`${where}: no rule ${m[1]}`);
    if (args.length !== rule.arity) return problems.push(`${where}: ${m[1]} takes ${rule.arity} arguments`);
    limits.push({name: m[1], args, reason: m[3], rule, cells: 0});
  });
  return {limits, problems};
}

function show(cell) {
  if (!cell) return 'no cell';
  const value = escape_text(cell.value);
  const cut = value.length > 60 ? `${value.slice(0, 60)}... (${cell.value.length} characters)` : value;
  return `${cell.type} ${JSON.stringify(cut)}`;
}

function same_number(a, b, digits) {
  if (!number_pattern.test(a) || !number_pattern.test(b)) return false;
  if (digits) return Number(a).toPrecision(digits) === Number(b).toPrecision(digits);
  return Object.is(Number(a), Number(b));
}

function matches(view, got) {
  if (view.type !== got.type) return false;
  if (view.kind === 'n' || view.kind === 'd') return same_number(view.value, got.value, view.digits);
  return view.value === got.value;
}

function main() {
  const [reader, expected_file, dump_file, limits_file] = process.argv.slice(2);
  const expected = parse_dump(fs.readFileSync(expected_file, 'utf8'));
  const got = parse_dump(fs.readFileSync(dump_file, 'utf8'));
  const {limits, problems} = read_limits(limits_file);
  const mismatches = [];
  problems.push(...expected.problems.map((p) => `expected table: ${p}`));
  problems.push(...got.problems.map((p) => `dump: ${p}`));

  if (got.sheets.join('\n') !== expected.sheets.join('\n')) {
    mismatches.push(`sheets: expected ${JSON.stringify(expected.sheets)}, got ${JSON.stringify(got.sheets)}`);
  }
  let through_limits = 0;
  for (const [key, cell] of expected.cells) {
    let view = {...cell, kind: cell.type};
    let changed = false;
    for (const limit of limits) {
      if (view === null || !limit.rule.view) continue;
      const next = limit.rule.view(view, limit.args);
      if (next !== view) {
        ++limit.cells;
        changed = true;
      }
      view = next;
    }
    const g = got.cells.get(key);
    if (view !== null && g && !matches(view, g)) {
      const accepting = limits.find((limit) => limit.rule.accepts && limit.rule.accepts(view, g, limit.args));
      if (accepting) {
        ++accepting.cells;
        changed = true;
        view = {...g, kind: view.kind};
      }
    }
    if (changed) ++through_limits;
    const place = `'${cell.title}'!${cell.ref}`;
    if (view === null && g) mismatches.push(`${place}: expected no cell, got ${show(g)}`);
    else if (view !== null && !g) mismatches.push(`${place}: expected ${show(view)}, got no cell`);
    else if (view !== null && !matches(view, g)) mismatches.push(`${place}: expected ${show(view)}, got ${show(g)}`);
  }
  for (const [key, g] of got.cells) {
    if (!expected.cells.has(key)) mismatches.push(`'${g.title}'!${g.ref}: expected no cell, got ${show(g)}`);
  }
  for (const limit of limits) {
    if (limit.cells === 0) problems.push(`${limits_file}: "${limit.name}" is written down but no cell needs it any more`);
  }

  const n = expected.cells.size;
  for (const p of problems) console.log(`${reader}: ${p}`);
  if (mismatches.length === 0 && problems.length === 0) {
    console.log(`${reader}: all ${n} cells match in ${expected.sheets.length} sheets` +
                (through_limits ? `, ${through_limits} of them as the reader's written-down limits say:` : ''));
  } else {
    console.log(`${reader}: ${mismatches.length} mismatches in ${n} cells, ${problems.length} other problems`);
    for (const m of mismatches.slice(0, shown_mismatches)) console.log(`  ${m}`);
    if (mismatches.length > shown_mismatches) console.log(`  ... and ${mismatches.length - shown_mismatches} more`);
    if (limits.length) console.log('written-down limits:');
  }
  for (const limit of limits) {
    console.log(`  ${[limit.name, ...limit.args].join(' ')} (${limit.cells} cells): ${limit.reason}`);
  }
  process.exitCode = mismatches.length === 0 && problems.length === 0 ? 0 : 1;
}

main();
