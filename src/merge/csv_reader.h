// A reader of comma-separated text, as a state machine without I/O.
//
// The caller hands it blocks of bytes in any sizes and says when the input
// has ended; it answers with one complete record at a time. A field that is
// one plain run of the block is read where it lies; the others live in one
// reused buffer, as do the fields of a record that a block leaves unfinished,
// so the steady state copies little and allocates nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace merge {

// What the bytes of a file are. Field texts are UTF-8 whatever the file
// holds; ASCII, the default, refuses every byte beyond it.
enum class input_encoding : std::uint8_t { ascii, utf_8, windows_1252, latin_1 };

// The byte limits below are whole mebibytes, and messages name them so.
inline constexpr std::size_t mebibyte = 1024 * 1024;

// Fields longer than this fail the read, which bounds memory on hostile input.
inline constexpr std::size_t max_field_length = 1 * mebibyte;

// Records with more fields than this fail the read: no worksheet row could
// hold them, and a line of nothing but commas would otherwise grow without
// bound.
inline constexpr std::size_t max_record_fields = 16384;

// Records whose fields hold more bytes than this together fail the read. A
// record is held whole until it is converted and written as a row, and
// max_record_fields fields of max_field_length would take far more.
inline constexpr std::size_t max_record_length = 64 * mebibyte;

static_assert(max_field_length % mebibyte == 0 && max_record_length % mebibyte == 0,
              "messages state the byte limits in whole MiB");
static_assert(max_field_length <= max_record_length,
              "a field is part of its record, so the record limit is the larger");
static_assert(max_record_length / max_record_fields < max_field_length,
              "max_record_fields fields of max_field_length must exceed the record limit, "
              "or that limit bounds nothing");

// Rules: records end at CR LF, a lone CR or a lone LF; fields are separated
// by commas (or the delimiter chosen); nothing is trimmed. A field that begins with a double quote is
// quoted: it ends at the next undoubled quote, "" inside stands for one
// quote, and commas and line ends inside are data (each line end becoming
// one LF). Bytes after the closing quote, up to the next comma or line end,
// are appended to the field; a quote in a field that did not begin with one
// is ordinary. An empty line is a record without fields; a file ending
// inside a quoted field ends the field and the record there.
//
// Bytes beyond ASCII are decoded by the encoding into UTF-8 field text. In
// UTF-8, one byte-order mark at the very start of the input is skipped, and
// a character may be cut by the end of a block anywhere. The limits below
// count the bytes of the field text, that is after decoding.
//
// Throws run_error "NAME: line N, field F: byte 0xC3 is not ASCII" for a
// byte from 0x80 to 0xFF in ASCII ("byte 0xC3 on line M is not ASCII" when
// the byte stands on a later line of a record than its first); "bytes 0xC3
// 0x28 are not UTF-8" (the bytes of the sequence up to the one that breaks
// it; "byte 0x80" alone for a byte that begins no sequence) for a malformed,
// overlong, surrogate or cut-short sequence in UTF-8; "byte 0x81 is
// undefined in windows-1252" for the five bytes that code page leaves
// undefined. Past a limit,
// "NAME: line N, field F: a field is longer than L MiB" (L being
// max_field_length in MiB), "NAME: line N: a record is longer than L MiB"
// (max_record_length) and "NAME: line N: a record has more than C fields"
// (C being max_record_fields). N is the line of the file on which the record
// starts (every line end counts, also those inside quotes), F the field's
// number in its record, from 1.
class csv_reader {
 public:
  // `name` names the input in messages, and `path` too where the command
  // line names it (empty: by `name`); the reader keeps views of both.
  // `delimiter` separates fields: any ASCII byte but the double quote, CR
  // and LF.
  explicit csv_reader(std::string_view name, input_encoding encoding = input_encoding::ascii,
                      char delimiter = ',', std::string_view path = {});

  // Consumes bytes from the front of `input` until a record is complete.
  // Returns true when one is (its fields are readable until the next call,
  // and may lie in the block, which must stay as it is until then; `input`
  // then holds the rest of the block), false when the block is used up
  // without completing one (`input` is then empty, and the block is free).
  bool read(std::string_view& input);

  // The end of the input. Returns true when it completes a last record
  // (a last line without a line end, or a quoted field left open).
  bool finish();

  // After finish(): the line on which a quoted field opened that no quote
  // closed, so that it ran to the end of the input; 0 when every quoted
  // field was closed.
  std::uint64_t unclosed_quote_line() const { return unclosed_quote_line_; }

  // The fields of the record that read() or finish() has just completed.
  std::size_t field_count() const { return fields_of_record_.size(); }
  // The line on which that record starts, from 1.
  std::uint64_t record_line() const { return record_line_; }
  std::string_view field(std::size_t i) const {
    const field_text& f = fields_of_record_[i];
    return f.in_block ? std::string_view(f.in_block, f.size) : std::string_view(fields_).substr(f.begin, f.size);
  }

 private:
  // Where the reader stands.
  enum class state : std::uint8_t {
    record_start,     // before the first byte of a record
    field_start,      // just after a comma
    in_field,         // inside an unquoted field (or after a closing quote)
    in_quoted_field,  // inside quotes
    quote_in_quoted,  // just after a quote inside quotes: closing or doubled?
    cr_in_quoted,     // just after a CR inside quotes; an LF next belongs to it
    cr_after_record,  // a CR ended the record; an LF next belongs to it
    byte_order_mark,  // UTF-8 only: at the start, maybe within a byte-order mark
    in_sequence,      // UTF-8 only: a block ended within a character
  };

  // Where a field's text is: in the block being read, or in fields_.
  struct field_text {
    const char* in_block;  // null: in fields_, from begin
    std::size_t begin;
    std::size_t size;
  };

  void start_record();
  // Ends the field being read, whose bytes are fields_ from field_begin_ on;
  // the next one begins after them.
  void end_field() {
    if (fields_of_record_.size() == max_record_fields) fail_too_many_fields();
    fields_of_record_.push_back({nullptr, field_begin_, fields_.size() - field_begin_});
    field_begin_ = fields_.size();
  }
  // Ends a field that is the run [from, to) of the block, where it stays.
  void end_field_in_block(const unsigned char* from, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - from);
    if (fields_of_record_.size() == max_record_fields) [[unlikely]] fail_too_many_fields();
    if (n > max_field_length) [[unlikely]] fail_field_too_long();
    if (record_length() + n > max_record_length) [[unlikely]] fail_record_too_long();
    fields_of_record_.push_back({reinterpret_cast<const char*>(from), 0, n});
    bytes_in_block_ += n;
  }
  // Copies the fields that lie in the block into fields_, before the field
  // being read, as the block is about to be left.
  void keep_fields_in_block();
  // The bytes of the record so far, wherever they are.
  std::size_t record_length() const { return fields_.size() + bytes_in_block_; }
  void check_lengths() const;
  [[noreturn]] void fail_field_too_long() const;
  [[noreturn]] void fail_record_too_long() const;
  [[noreturn]] void fail_too_many_fields() const;
  // Decodes the bytes beyond ASCII from `p` on into the field, up to the
  // next ASCII byte or `end`; returns where it stopped. A UTF-8 character
  // cut by `end` is kept in pending_, and `s` becomes in_sequence.
  const unsigned char* decode(const unsigned char* p, const unsigned char* end, state& s);
  // Takes one more byte of a cut UTF-8 character; true when it is complete.
  bool continue_sequence(unsigned char byte);
  // The failure for `count` bytes that the encoding cannot read.
  [[noreturn]] void fail_undecodable(const unsigned char* bytes, std::size_t count) const;
  // "NAME: line N: what", or "NAME: line N, field F: what" for the field
  // being read when `in_field`.
  [[noreturn]] void fail(std::string_view what, bool in_field) const;

  std::string_view name_;
  std::string_view path_;
  input_encoding encoding_;
  char delimiter_;
  // Which bytes an unquoted field's run may hold: all of ASCII but the
  // delimiter, CR and LF; and the delimiter sixteen times, for the scan that
  // tests sixteen bytes at a time.
  std::array<bool, 256> field_run_;
  std::array<char, 16> delimiters_;
  state state_ = state::record_start;
  bool record_done_ = false;  // the last call completed a record: clear first
  std::uint64_t line_ = 1;    // physical line of the next byte
  std::uint64_t record_line_ = 1;  // line of the current record's first byte
  std::uint64_t quote_line_ = 0;   // line of the opening quote of the last quoted field
  std::uint64_t unclosed_quote_line_ = 0;
  std::string fields_;        // the bytes of the fields not in the block, back to back
  std::vector<field_text> fields_of_record_;
  std::size_t bytes_in_block_ = 0;  // of the fields that lie in the block
  std::size_t field_begin_ = 0;  // offset in fields_ of the field being read
  // The bytes of a UTF-8 character (or a byte-order mark) taken so far, and
  // the state to go on in once it is complete.
  unsigned char pending_[4] = {};
  std::uint8_t pending_size_ = 0;
  state after_sequence_ = state::in_field;
};

}  // namespace merge
