#include "merge/csv_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "merge/input_names.h"
#include "run_error.h"
#include "unicode/code_pages.h"
#include "unicode/utf8.h"

namespace merge {

namespace {

// Bytes that a run may hold: the reader copies such runs in one step and
// stops only at a byte that needs a decision: CR, LF, `stop` (the delimiter,
// or the quote inside quotes) and every byte beyond ASCII.
constexpr std::array<bool, 256> make_run_table(char stop) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x80; ++c) table[c] = true;
  table['\r'] = false;
  table['\n'] = false;
  table[static_cast<unsigned char>(stop)] = false;
  return table;
}

// `c` sixteen times: the stop of a run, for the scan that tests sixteen
// bytes at a time. Held rather than made at each run, which would cost
// instructions on every field.
constexpr std::array<char, 16> repeated(char c) {
  std::array<char, 16> bytes{};
  bytes.fill(c);
  return bytes;
}

constexpr std::array<bool, 256> quoted_run = make_run_table('"');
constexpr std::array<char, 16> quotes = repeated('"');

// Appends "0xC3 0xA9" for the bytes.
void append_hex(std::string& text, const unsigned char* bytes, std::size_t count) {
  static constexpr char hex[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) text += ' ';
    text += "0x";
    text += hex[bytes[i] >> 4];
    text += hex[bytes[i] & 0xF];
  }
}

// A hint follows what failed after "; ", where there is one.
void add_hint(std::string& what, std::string_view hint) {
  if (hint.empty()) return;
  what += "; ";
  what += hint;
}

// What a file in UTF-32 is told.
constexpr std::string_view no_utf_32 =
    "the file starts with a UTF-32 byte-order mark; csvmerge reads UTF-8 and UTF-16, not UTF-32";

// The end of the run that starts at p: the first byte in [p, end) that the
// table refuses. `stop` holds sixteen times the one byte that ends a run
// besides CR, LF and the bytes beyond ASCII (the delimiter, or a quote
// inside quotes). Sixteen bytes are tested at a time where the processor
// can; the rest one by one.
// A merge of the bench's mixed corpus (`valgrind --tool=callgrind csvmerge
// -q -o x.xlsx mixed`) counted 10.163 billion instructions with the sixteen-
// byte test, and 10.267 (1.0% more) with the table alone, when the stop was
// always a comma.
const unsigned char* run_end(const unsigned char* p, const unsigned char* end,
                             const std::array<bool, 256>& table, const std::array<char, 16>& stop) {
#if defined(__SSE2__)
  const __m128i stops = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stop.data()));
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  while (end - p >= 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, stops), _mm_cmpeq_epi8(x, crs)),
                                     _mm_cmpeq_epi8(x, lfs));
    // movemask of x itself: the bytes with their top bit set.
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit) | _mm_movemask_epi8(x));
    if (mask != 0) return p + std::countr_zero(mask);
    p += 16;
  }
#else
  (void)stop;
#endif
  while (p != end && table[*p]) ++p;
  return p;
}

}  // namespace

csv_reader::csv_reader(std::string_view name, input_encoding encoding, char delimiter,
                       std::string_view path, decoding_hints hints)
    : name_(name),
      path_(path),
      chosen_(encoding),
      encoding_(encoding),
      hints_(hints),
      delimiter_(delimiter),
      field_run_(make_run_table(delimiter)),
      delimiters_(repeated(delimiter)),
      starting_(looks_for(mark::utf_8) || looks_for(mark::utf_16le)) {
  static_assert(sizeof start_ == 4, "the longest mark, UTF-32LE's, fits");
  if (const auto page = code_page_of(encoding)) upper_half_ = unicode::code_page_upper_half(*page).data();
}

void csv_reader::start_record() {
  fields_.clear();
  fields_of_record_.clear();
  bytes_in_block_ = 0;
  field_begin_ = 0;
  record_done_ = false;
}

void csv_reader::keep_fields_in_block() {
  if (std::none_of(fields_of_record_.begin(), fields_of_record_.end(),
                   [](const field_text& f) { return f.in_block != nullptr; })) {
    return;
  }
  // The field being read stays last in fields_, where it goes on growing.
  const std::string unfinished = fields_.substr(field_begin_);
  fields_.resize(field_begin_);
  for (field_text& f : fields_of_record_) {
    if (!f.in_block) continue;
    f.begin = fields_.size();
    fields_.append(f.in_block, f.size);
    f.in_block = nullptr;
  }
  bytes_in_block_ = 0;
  field_begin_ = fields_.size();
  fields_ += unfinished;
}

void csv_reader::fail(std::string_view what, bool in_field) const {
  const field_place place{.file = name_,
                          .line = record_line_,
                          .field = in_field ? fields_of_record_.size() + 1 : 0,
                          .path = path_};
  throw_at(&place, what);
}

void csv_reader::fail_file(std::string_view what) const {
  const field_place whole_file{name_, 0, 0, {}, path_};
  throw_at(&whole_file, what);
}

std::string csv_reader::bytes_are(const unsigned char* bytes, std::size_t count) const {
  std::string what = count == 1 ? "byte " : "bytes ";
  append_hex(what, bytes, count);
  if (line_ != record_line_) {
    what += " on line ";
    what += std::to_string(line_);
  }
  what += count == 1 ? " is " : " are ";
  return what;
}

void csv_reader::fail_undecodable(const unsigned char* bytes, std::size_t count) const {
  std::string what;
  if (encoding_ == input_encoding::ascii) {
    // The first byte alone: only a look further on (with hints) tells more.
    what = bytes_are(bytes, 1) + "not ASCII";
    if (!hints_.unicode.empty()) {
      what += ", nor UTF-8";
      add_hint(what, hints_.code_page);
    }
  } else if (encoding_ == input_encoding::utf_8) {
    what = bytes_are(bytes, count) + "not UTF-8";
    add_hint(what, hints_.code_page);
  } else {
    what = bytes_are(bytes, count) + "undefined in " + std::string(encoding_label(encoding_));
  }
  fail(what, true);
}

void csv_reader::fail_unicode_in_ascii(const unsigned char* bytes, std::size_t count, char32_t code,
                                       mark found) const {
  std::string what = bytes_are(bytes, 1) + "not ASCII: ";
  if (found == mark::utf_32le) {
    // No way through to give but another export.
    what += no_utf_32;
    fail(what, true);
  }
  if (found == mark::utf_8) {
    what += "the file starts with a UTF-8 byte-order mark";
  } else if (found != mark::none) {
    what += "the file starts with a UTF-16 byte-order mark";
  } else {
    append_hex(what, bytes, count);
    what += " is U+";
    char digits[8];
    const int n = std::snprintf(digits, sizeof digits, "%04X", static_cast<unsigned>(code));
    what.append(digits, static_cast<std::size_t>(n));
    what += " in UTF-8";
  }
  add_hint(what, hints_.unicode);
  fail(what, true);
}

const unsigned char* csv_reader::decode(const unsigned char* p, const unsigned char* end,
                                        state& s) {
  // Keeps the start of a character that `end` cuts, to go on with in the
  // next block.
  const auto cut = [&] {
    std::copy(p, end, pending_);
    pending_size_ = static_cast<std::uint8_t>(end - p);
    after_sequence_ = s;
    s = state::in_sequence;
    return end;
  };
  if (upper_half_ != nullptr) {
    for (; p != end && *p >= 0x80; ++p) {
      const char32_t code = upper_half_[*p - 0x80];
      if (code == 0) fail_undecodable(p, 1);
      unicode::append_utf8(fields_, code);
    }
  } else if (encoding_ == input_encoding::utf_8) {
    // Well-formed UTF-8 is the field text itself: check it, copy it whole.
    const unsigned char* const run = p;
    while (p != end && *p >= 0x80) {
      const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
      const unicode::character_check check =
          unicode::check_character(std::string_view(reinterpret_cast<const char*>(p), available));
      if (check.status == unicode::character_check::complete) {
        p += check.length;
        continue;
      }
      // Four bytes always decide, so only a character cut by `end` is incomplete.
      if (check.status == unicode::character_check::malformed || available == 4) {
        fail_undecodable(p, check.length);
      }
      fields_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      check_lengths();
      return cut();
    }
    fields_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
  } else {
    // ASCII fails here. With hints, the character that begins here is
    // taken whole first, as in UTF-8, to say what it is.
    if (hints_.unicode.empty()) fail_undecodable(p, 1);
    const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
    const unicode::character_check check =
        unicode::check_character(std::string_view(reinterpret_cast<const char*>(p), available));
    if (check.status == unicode::character_check::complete) {
      fail_unicode_in_ascii(p, check.length, check.code, mark::none);
    }
    if (check.status == unicode::character_check::malformed || available == 4) {
      fail_undecodable(p, check.length);
    }
    return cut();
  }
  check_lengths();
  return p;
}

bool csv_reader::continue_sequence(unsigned char byte) {
  pending_[pending_size_++] = byte;
  const unicode::character_check check =
      unicode::check_character(std::string_view(reinterpret_cast<const char*>(pending_), pending_size_));
  if (check.status == unicode::character_check::incomplete) return false;
  if (check.status == unicode::character_check::malformed) fail_undecodable(pending_, check.length);
  if (encoding_ == input_encoding::ascii) fail_unicode_in_ascii(pending_, pending_size_, check.code, mark::none);
  fields_.append(reinterpret_cast<const char*>(pending_), pending_size_);
  pending_size_ = 0;
  check_lengths();
  return true;
}

// The limits are named in messages by their constants, so a changed limit
// changes its message with it.
void csv_reader::fail_field_too_long() const {
  fail("a field is longer than " + std::to_string(max_field_length / mebibyte) + " MiB", true);
}

void csv_reader::fail_record_too_long() const {
  fail("a record is longer than " + std::to_string(max_record_length / mebibyte) + " MiB", false);
}

void csv_reader::fail_too_many_fields() const {
  fail("a record has more than " + std::to_string(max_record_fields) + " fields", false);
}

void csv_reader::check_lengths() const {
  if (fields_.size() - field_begin_ > max_field_length) fail_field_too_long();
  if (record_length() > max_record_length) fail_record_too_long();
}

bool csv_reader::read_bytes(std::string_view& input) {
  if (record_done_) start_record();
  const auto* p = reinterpret_cast<const unsigned char*>(input.data());
  const auto* const end = p + input.size();
  state s = state_;
  bool done = false;

  // Appends the run [from, to), refusing it before it can overgrow the
  // field or the record.
  auto append_run = [&](const unsigned char* from, const unsigned char* to) {
    std::size_t n = static_cast<std::size_t>(to - from);
    if (fields_.size() - field_begin_ + n > max_field_length) fail_field_too_long();
    if (record_length() + n > max_record_length) fail_record_too_long();
    fields_.append(reinterpret_cast<const char*>(from), n);
  };

  while (p != end && !done) {
    switch (s) {
      case state::cr_after_record:
        if (*p == '\n') ++p;
        s = state::record_start;
        break;

      case state::record_start:
      case state::field_start: {
        if (s == state::record_start) record_line_ = line_;
        field_begin_ = fields_.size();
        unsigned char c = *p;
        if (c == '"') {
          ++p;
          quote_line_ = line_;
          s = state::in_quoted_field;
        } else if (c == static_cast<unsigned char>(delimiter_)) {
          ++p;
          end_field();
          s = state::field_start;
        } else if (c == '\r' || c == '\n') {
          // A line end at the start of a record makes a record without
          // fields; after a comma it ends a last, empty field.
          if (s == state::field_start) end_field();
          ++p;
          ++line_;
          s = c == '\r' ? state::cr_after_record : state::record_start;
          done = true;
        } else {
          s = state::in_field;  // the run loop below takes this byte too
        }
        break;
      }

      case state::in_field: {
        const unsigned char* run = p;
        p = run_end(p, end, field_run_, delimiters_);
        const unsigned char c = p == end ? 0 : *p;
        // Most fields are one run that a delimiter or line end closes within
        // the block: such a field stays where it is, uncopied.
        if (p == end || c >= 0x80 || fields_.size() != field_begin_) {
          append_run(run, p);
          if (p == end) break;
          if (c >= 0x80) {
            p = decode(p, end, s);
            break;
          }
          end_field();
        } else {
          end_field_in_block(run, p);
        }
        ++p;
        if (c == static_cast<unsigned char>(delimiter_)) {
          s = state::field_start;
        } else {
          ++line_;
          s = c == '\r' ? state::cr_after_record : state::record_start;
          done = true;
        }
        break;
      }

      case state::in_quoted_field: {
        const unsigned char* run = p;
        p = run_end(p, end, quoted_run, quotes);
        append_run(run, p);
        if (p == end) break;
        unsigned char c = *p;
        if (c >= 0x80) {
          p = decode(p, end, s);
          break;
        }
        ++p;
        if (c == '"') {
          s = state::quote_in_quoted;
        } else {
          // A line end inside quotes is data, always as one LF.
          fields_ += '\n';
          check_lengths();
          ++line_;
          // A CR may be followed by LF in the next block, so keep it in the state.
          if (c == '\r') s = state::cr_in_quoted;
        }
        break;
      }

      case state::cr_in_quoted:
        if (*p == '\n') ++p;
        s = state::in_quoted_field;
        break;

      case state::quote_in_quoted:
        if (*p == '"') {
          ++p;
          fields_ += '"';
          check_lengths();
          s = state::in_quoted_field;
        } else {
          // The quote closed the field. Whatever follows up to the next comma
          // or line end joins the field, as in an unquoted one.
          s = state::in_field;
        }
        break;

      case state::in_sequence:
        if (continue_sequence(*p++)) s = after_sequence_;
        break;

    }
  }

  state_ = s;
  input.remove_prefix(input.size() - static_cast<std::size_t>(end - p));
  record_done_ = done;
  if (!done) keep_fields_in_block();
  return done;
}

std::string_view csv_reader::bytes_of(mark m) {
  switch (m) {
    case mark::utf_8: return "\xEF\xBB\xBF";
    case mark::utf_16le: return "\xFF\xFE";
    case mark::utf_16be: return "\xFE\xFF";
    case mark::utf_32le: return std::string_view("\xFF\xFE\0\0", 4);
    case mark::none: break;
  }
  return {};
}

bool csv_reader::looks_for(mark m) const {
  switch (chosen_) {
    case input_encoding::automatic:
      return true;
    case input_encoding::ascii:
      // Only to say so in the message, which the hint is for.
      return !hints_.unicode.empty();
    case input_encoding::utf_8:
      return m == mark::utf_8;
    case input_encoding::utf_16:
    case input_encoding::utf_16le:
    case input_encoding::utf_16be:
      return m != mark::utf_8;
    default:
      return false;  // a code page has no mark
  }
}

bool csv_reader::mark_begins(std::string_view begun, std::size_t longer_than) const {
  for (const mark m : every_mark) {
    const std::string_view bytes = bytes_of(m);
    if (looks_for(m) && bytes.size() > longer_than && bytes.starts_with(begun)) return true;
  }
  return false;
}

csv_reader::mark csv_reader::mark_taken() const {
  const std::string_view taken(reinterpret_cast<const char*>(start_), start_size_);
  mark found = mark::none;
  for (const mark m : every_mark) {
    const std::string_view bytes = bytes_of(m);
    if (looks_for(m) && taken.starts_with(bytes) && bytes.size() > bytes_of(found).size()) found = m;
  }
  return found;
}

void csv_reader::take_start(std::string_view& input, bool at_end) {
  while (!input.empty()) {
    std::string begun(reinterpret_cast<const char*>(start_), start_size_);
    begun += input[0];
    if (!mark_begins(begun)) break;
    start_[start_size_++] = static_cast<unsigned char>(input[0]);
    input.remove_prefix(1);
    // A whole mark decides at once, unless a longer one may follow.
    const mark taken = mark_taken();
    if (taken != mark::none && bytes_of(taken).size() == start_size_ && !mark_begins(begun, start_size_)) {
      decide(taken, false);
      return;
    }
  }
  // A byte that continues no mark, or the end: the longest mark taken
  // decides, and the bytes after it are data.
  if (!input.empty() || at_end) decide(mark_taken(), at_end && start_size_ == 0);
}

void csv_reader::decide(mark found, bool empty_input) {
  starting_ = false;
  if (found == mark::utf_32le && chosen_ != input_encoding::ascii) fail_file(no_utf_32);
  // The bytes taken that are data, not a mark.
  std::string_view data(reinterpret_cast<const char*>(start_), start_size_);
  data.remove_prefix(bytes_of(found).size());
  bool utf16 = false;
  bool big_endian = found == mark::utf_16be;
  switch (chosen_) {
    case input_encoding::ascii:
      if (found != mark::none) fail_unicode_in_ascii(start_, start_size_, 0, found);
      break;
    case input_encoding::automatic:
      utf16 = found == mark::utf_16le || found == mark::utf_16be;
      encoding_ = input_encoding::utf_8;
      break;
    case input_encoding::utf_16:
      // An empty input is empty in any encoding.
      if (found == mark::none && !empty_input) {
        fail_file("the file has no UTF-16 byte-order mark; read it as utf-16le or utf-16be");
      }
      utf16 = true;
      break;
    case input_encoding::utf_16le:
    case input_encoding::utf_16be:
      big_endian = chosen_ == input_encoding::utf_16be;
      if (found != mark::none && (found == mark::utf_16be) != big_endian) {
        fail_file(big_endian ? "the file starts with a UTF-16LE byte-order mark; read it as utf-16le or utf-16"
                             : "the file starts with a UTF-16BE byte-order mark; read it as utf-16be or utf-16");
      }
      utf16 = true;
      break;
    default:
      break;
  }
  if (utf16) {
    encoding_ = input_encoding::utf_8;
    utf16_label_ = big_endian ? "UTF-16BE" : "UTF-16LE";
    utf16_.emplace(big_endian);
    utf16_fault_ = !utf16_->decode(data, utf16_text_);
    return;
  }
  // The bytes taken begin a mark but are none: in UTF-8 or ASCII they are
  // all beyond ASCII (only UTF-16 looks for NULs), so they cannot end a
  // record, and the machine keeps them as the start of a character (or
  // refuses them).
  if (!data.empty()) read_bytes(data);
}

bool csv_reader::read(std::string_view& input) {
  if (starting_) {
    take_start(input, false);
    if (starting_) return false;
  }
  return utf16_ ? read_utf16(input) : read_bytes(input);
}

bool csv_reader::read_utf16(std::string_view& input) {
  for (;;) {
    if (utf16_read_ < utf16_text_.size()) {
      std::string_view text = std::string_view(utf16_text_).substr(utf16_read_);
      const bool done = read_bytes(text);
      utf16_read_ = utf16_text_.size() - text.size();
      if (done) return true;
    }
    if (utf16_fault_) fail_utf16();
    if (input.empty()) return false;
    utf16_text_.clear();
    utf16_read_ = 0;
    utf16_fault_ = !utf16_->decode(input, utf16_text_);
    input.remove_prefix(input.size());
  }
}

void csv_reader::fail_utf16() {
  // The machine has read every character before the fault, so the place is
  // where the next one would go: a new record when the last one is done.
  if (record_done_) start_record();
  if (state_ == state::record_start || state_ == state::cr_after_record) record_line_ = line_;
  const std::string_view bytes = utf16_->fault();
  std::string what = bytes_are(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  what += "not ";
  what += utf16_label_;
  what += utf16_->fault_is_cut_short() ? " (the file ends within a character)" : " (an unpaired surrogate)";
  fail(what, true);
}

bool csv_reader::finish() {
  if (starting_) {
    std::string_view none;
    take_start(none, true);
  }
  if (utf16_ && !utf16_fault_ && !utf16_->finish()) utf16_fault_ = true;
  if (utf16_fault_) fail_utf16();
  if (record_done_) start_record();
  state s = state_;
  state_ = state::record_start;
  switch (s) {
    case state::record_start:
    case state::cr_after_record:
      return false;
    case state::in_sequence:
      // The input ended within a character.
      fail_undecodable(pending_, pending_size_);
    case state::in_quoted_field:
    case state::cr_in_quoted:
      unclosed_quote_line_ = quote_line_;
      break;
    case state::field_start:
    case state::in_field:
    case state::quote_in_quoted:  // the last byte closed the field
      break;
  }
  end_field();
  record_done_ = true;
  return true;
}

}  // namespace merge
