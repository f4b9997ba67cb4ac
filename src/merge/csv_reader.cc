#include "merge/csv_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run_error.h"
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

// The characters of windows-1252 from 0x80 to 0x9F (from 0xA0 on, it agrees
// with latin-1); 0 for the five bytes it leaves undefined.
constexpr char16_t windows_1252_high[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88..8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98..9F
};

// How the bytes taken so far stand as one UTF-8 character.
struct sequence_check {
  enum { complete, incomplete, malformed } status;
  // complete: the character's length; malformed: how many bytes the message
  // shows, those of the sequence up to and with the one that breaks it.
  std::size_t length;
};

// `bytes` begins with a byte beyond ASCII and holds at most four. A
// character cut short by the end of `bytes` is incomplete: more may follow.
// Surrogates are no characters, though unicode/utf8.h reads their form.
sequence_check check_utf8(std::string_view bytes) {
  const unicode::utf8_sequence seq = unicode::decode_utf8(bytes, 0);
  if (seq.valid && !unicode::is_surrogate(seq.code)) return {sequence_check::complete, seq.length};
  if (seq.valid) return {sequence_check::malformed, 2};  // ED and the A0..BF that makes a surrogate
  if (seq.length == bytes.size()) return {sequence_check::incomplete, 0};
  // The lead byte is followed by one that breaks it, unless the lead begins
  // no sequence at all (a stray continuation byte, C0, C1, F5..FF).
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const bool lead_begins = lead >= 0xC2 && lead <= 0xF4;
  return {sequence_check::malformed, lead_begins ? seq.length + 1 : 1};
}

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
                       std::string_view path)
    : name_(name),
      path_(path),
      encoding_(encoding),
      delimiter_(delimiter),
      field_run_(make_run_table(delimiter)),
      delimiters_(repeated(delimiter)),
      state_(encoding == input_encoding::utf_8 ? state::byte_order_mark : state::record_start) {}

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

void csv_reader::fail_undecodable(const unsigned char* bytes, std::size_t count) const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string what = count == 1 ? "byte" : "bytes";
  for (std::size_t i = 0; i < count; ++i) {
    what += " 0x";
    what += hex[bytes[i] >> 4];
    what += hex[bytes[i] & 0xF];
  }
  if (line_ != record_line_) {
    what += " on line ";
    what += std::to_string(line_);
  }
  what += count == 1 ? " is " : " are ";
  switch (encoding_) {
    case input_encoding::ascii: what += "not ASCII"; break;
    case input_encoding::utf_8: what += "not UTF-8"; break;
    case input_encoding::windows_1252: what += "undefined in windows-1252"; break;
    case input_encoding::latin_1: what += "not latin-1"; break;  // never: it has all 256
  }
  fail(what, true);
}

const unsigned char* csv_reader::decode(const unsigned char* p, const unsigned char* end,
                                        state& s) {
  switch (encoding_) {
    case input_encoding::ascii:
      fail_undecodable(p, 1);
    case input_encoding::utf_8: {
      // Well-formed UTF-8 is the field text itself: check it, copy it whole.
      const unsigned char* const run = p;
      while (p != end && *p >= 0x80) {
        const std::size_t available = std::min<std::size_t>(static_cast<std::size_t>(end - p), 4);
        const sequence_check check =
            check_utf8(std::string_view(reinterpret_cast<const char*>(p), available));
        if (check.status == sequence_check::complete) {
          p += check.length;
          continue;
        }
        // Four bytes always decide, so only a character cut by `end` is incomplete.
        if (check.status == sequence_check::malformed || available == 4) {
          fail_undecodable(p, check.length);
        }
        fields_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        check_lengths();
        std::copy(p, end, pending_);
        pending_size_ = static_cast<std::uint8_t>(end - p);
        after_sequence_ = s;
        s = state::in_sequence;
        return end;
      }
      fields_.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
      break;
    }
    case input_encoding::windows_1252:
    case input_encoding::latin_1:
      for (; p != end && *p >= 0x80; ++p) {
        char32_t code = *p;
        if (code < 0xA0 && encoding_ == input_encoding::windows_1252) {
          code = windows_1252_high[code - 0x80];
          if (code == 0) fail_undecodable(p, 1);
        }
        unicode::append_utf8(fields_, code);
      }
      break;
  }
  check_lengths();
  return p;
}

bool csv_reader::continue_sequence(unsigned char byte) {
  pending_[pending_size_++] = byte;
  const sequence_check check =
      check_utf8(std::string_view(reinterpret_cast<const char*>(pending_), pending_size_));
  if (check.status == sequence_check::incomplete) return false;
  if (check.status == sequence_check::malformed) fail_undecodable(pending_, check.length);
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

bool csv_reader::read(std::string_view& input) {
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

      case state::byte_order_mark: {
        static constexpr unsigned char mark[] = {0xEF, 0xBB, 0xBF};
        if (*p == mark[pending_size_]) {
          pending_[pending_size_++] = *p++;
          if (pending_size_ == sizeof mark) {
            pending_size_ = 0;
            s = state::record_start;
          }
        } else if (pending_size_ == 0) {
          s = state::record_start;
        } else {
          // EF or EF BB that no mark completes begins a character of the
          // first field (or a malformed one).
          after_sequence_ = state::in_field;
          s = state::in_sequence;
        }
        break;
      }
    }
  }

  state_ = s;
  input.remove_prefix(input.size() - static_cast<std::size_t>(end - p));
  record_done_ = done;
  if (!done) keep_fields_in_block();
  return done;
}

bool csv_reader::finish() {
  if (record_done_) start_record();
  state s = state_;
  state_ = state::record_start;
  switch (s) {
    case state::record_start:
    case state::cr_after_record:
      return false;
    case state::byte_order_mark:
    case state::in_sequence:
      // The input ended within a character (or a mark, which is one).
      if (pending_size_ == 0) return false;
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
