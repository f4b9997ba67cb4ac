#include "merge/csv_reader.h"

#include <array>
#include <bit>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "run_error.h"

namespace merge {

namespace {

// Bytes that a run may hold: the reader copies such runs in one step and
// stops only at a byte that needs a decision.
constexpr std::array<bool, 256> make_run_table(bool quoted) {
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x80; ++c) table[c] = true;
  table['\r'] = false;
  table['\n'] = false;
  if (quoted) {
    table['"'] = false;
  } else {
    table[','] = false;
  }
  return table;
}

constexpr std::array<bool, 256> field_run = make_run_table(false);
constexpr std::array<bool, 256> quoted_run = make_run_table(true);

// The end of the run that starts at p: the first byte in [p, end) that the
// table refuses. `stop` is the one byte that ends a run besides CR, LF and
// the bytes beyond ASCII (a comma, or a quote inside quotes). Sixteen bytes
// are tested at a time where the processor can; the rest one by one. A
// merge of the bench's mixed corpus (`valgrind --tool=callgrind csvmerge -q
// -o x.xlsx mixed`) counts 10.163 billion instructions, and 10.267 (1.0%
// more) with the table alone.
const unsigned char* run_end(const unsigned char* p, const unsigned char* end,
                             const std::array<bool, 256>& table, char stop) {
#if defined(__SSE2__)
  const __m128i stops = _mm_set1_epi8(stop);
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

csv_reader::csv_reader(std::string_view name) : name_(name) {}

void csv_reader::start_record() {
  fields_.clear();
  field_ends_.clear();
  field_begin_ = 0;
  record_done_ = false;
}

void csv_reader::fail(std::string_view what, bool in_field) const {
  std::string m(name_);
  m += ": line ";
  m += std::to_string(record_line_);
  if (in_field) {
    m += ", field ";
    m += std::to_string(field_ends_.size() + 1);
  }
  m += ": ";
  m += what;
  throw run_error(m);
}

void csv_reader::fail_not_ascii(unsigned char byte) const {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string what = "byte 0x";
  what += hex[byte >> 4];
  what += hex[byte & 0xF];
  if (line_ != record_line_) {
    what += " on line ";
    what += std::to_string(line_);
  }
  what += " is not ASCII";
  fail(what, true);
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
  if (fields_.size() > max_record_length) fail_record_too_long();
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
    if (fields_.size() + n > max_record_length) fail_record_too_long();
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
          s = state::in_quoted_field;
        } else if (c == ',') {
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
        p = run_end(p, end, field_run, ',');
        append_run(run, p);
        if (p == end) break;
        unsigned char c = *p;
        if (c >= 0x80) fail_not_ascii(c);
        ++p;
        end_field();
        if (c == ',') {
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
        p = run_end(p, end, quoted_run, '"');
        append_run(run, p);
        if (p == end) break;
        unsigned char c = *p;
        if (c >= 0x80) fail_not_ascii(c);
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
    }
  }

  state_ = s;
  input.remove_prefix(input.size() - static_cast<std::size_t>(end - p));
  record_done_ = done;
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
    case state::field_start:
    case state::in_field:
    case state::in_quoted_field:
    case state::quote_in_quoted:
    case state::cr_in_quoted:
      break;
  }
  end_field();
  record_done_ = true;
  return true;
}

}  // namespace merge
