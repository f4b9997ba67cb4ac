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
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "merge/input_encoding.h"
#include "unicode/utf16_decoder.h"

namespace merge {

// What a failure to decode adds after its bytes, to name the way through:
// the front end that chose the encoding knows it. Empty: nothing.
struct decoding_hints {
  // In ASCII, for bytes that are UTF-8 or a file that starts with a UTF-8 or
  // UTF-16 byte-order mark. Empty: ASCII fails at the first byte beyond it,
  // without a look at what follows.
  std::string_view unicode;
  // For bytes that are no UTF-8: in ASCII (where `unicode` is given) and in
  // UTF-8.
  std::string_view code_page;
};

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
// Bytes beyond ASCII are decoded by the encoding into UTF-8 field text; a
// character may be cut by the end of a block anywhere. The limits below
// count the bytes of the field text, that is after decoding. At the very
// start of the input, a byte-order mark decides: in UTF-8 (and `automatic`),
// the UTF-8 mark is skipped; in `automatic` a UTF-16 mark, FF FE or FE FF,
// makes the input UTF-16 in its byte order; `utf_16` must have one of them;
// `utf_16le` and `utf_16be` skip their own and refuse the other. UTF-16 is
// decoded to UTF-8 before the rules above, so lines and fields count alike.
// A UTF-32LE mark (FF FE 00 00) is refused where a UTF-16 one is looked for,
// rather than read as UTF-16 with a NUL between all characters.
//
// Throws run_error "NAME: line N, field F: byte 0xC3 is not ASCII" for a
// byte from 0x80 to 0xFF in ASCII ("byte 0xC3 on line M is not ASCII" when
// the byte stands on a later line of a record than its first); with hints,
// what the bytes are and the hint follow ("byte 0xC3 is not ASCII: 0xC3
// 0xA9 is U+00E9 in UTF-8; HINT", "byte 0xE9 is not ASCII, nor UTF-8;
// HINT", "byte 0xEF is not ASCII: the file starts with a UTF-8 byte-order
// mark; HINT"). "bytes 0xC3 0x28 are not UTF-8" (the bytes of the sequence
// up to the one that breaks it; "byte 0x80" alone for a byte that begins no
// sequence), and the code page hint after "; ", for a malformed, overlong,
// surrogate or cut-short sequence in UTF-8; "bytes 0x00 0xDC are not
// UTF-16LE (an unpaired surrogate)" and "byte 0x41 is not UTF-16LE (the
// file ends within a character)"; "byte 0x81 is undefined in windows-1252"
// for a byte that a code page leaves undefined; "NAME: the file has no
// UTF-16 byte-order mark; ..." and "NAME: the file starts with a UTF-16BE
// byte-order mark; ..." for UTF-16 without its mark, "NAME: the file starts
// with a UTF-32 byte-order mark; ..." for UTF-32. Past a limit,
// "NAME: line N, field F: a field is longer than L MiB" (L being
// max_field_length in MiB), "NAME: line N: a record is longer than L MiB"
// (max_record_length) and "NAME: line N: a record has more than C fields"
// (C being max_record_fields). N is the line of the file on which the record
// starts (every line end counts, also those inside quotes), F the field's
// number in its record, from 1.
class csv_reader {
 public:
  // `name` names the input in messages, and `path` too where the command
  // line names it (empty: by `name`); the reader keeps views of both, and
  // of the texts of `hints`.
  // `delimiter` separates fields: any ASCII byte but the double quote, CR
  // and LF.
  explicit csv_reader(std::string_view name, input_encoding encoding = input_encoding::ascii,
                      char delimiter = ',', std::string_view path = {},
                      decoding_hints hints = {});

  // Consumes bytes from the front of `input` until a record is complete.
  // Returns true when one is (its fields are readable until the next call,
  // and may lie in the block, which must stay as it is until then; `input`
  // then holds the rest of the block, or, in UTF-16, may be empty with
  // records still to come: call again until false), false when the block is
  // used up without completing one (`input` is then empty, and the block is
  // free).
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
    in_sequence,      // UTF-8 only: a block ended within a character
  };

  // Where a field's text is: in the block being read, or in fields_.
  struct field_text {
    const char* in_block;  // null: in fields_, from begin
    std::size_t begin;
    std::size_t size;
  };
  // The byte-order marks that the start of the input may hold. UTF-32LE's
  // begins with UTF-16LE's.
  enum class mark : std::uint8_t { none, utf_8, utf_16le, utf_16be, utf_32le };
  static constexpr mark every_mark[] = {mark::utf_8, mark::utf_16le, mark::utf_16be, mark::utf_32le};
  static std::string_view bytes_of(mark m);

  // The machine over bytes that are ASCII, UTF-8 or a code page: read()
  // without the start and the UTF-16 stage.
  bool read_bytes(std::string_view& input);
  // Takes bytes from the front of `input` while they may still be a
  // byte-order mark that the encoding looks for, and decides the encoding
  // once they cannot (or `at_end`).
  void take_start(std::string_view& input, bool at_end);
  // Chooses what the machine reads, by the mark `found` at the start (none
  // when none was, `empty_input` when there was nothing at all), and hands
  // it the bytes taken that are data.
  void decide(mark found, bool empty_input);
  // Whether the encoding looks for the mark `m`.
  bool looks_for(mark m) const;
  // Whether a mark that the encoding looks for, longer than `longer_than`
  // bytes, begins with `begun`.
  bool mark_begins(std::string_view begun, std::size_t longer_than = 0) const;
  // The longest mark that the encoding looks for and start_ begins with.
  mark mark_taken() const;
  // The UTF-16 stage: decodes `input` and reads the UTF-8 it gives.
  bool read_utf16(std::string_view& input);
  [[noreturn]] void fail_utf16();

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
  // In ASCII with hints: the failure for the UTF-8 character of `count`
  // bytes, `code` (or for the mark `found` that starts the input).
  [[noreturn]] void fail_unicode_in_ascii(const unsigned char* bytes, std::size_t count, char32_t code,
                                          mark found) const;
  // "byte 0xC3" or "bytes 0xC3 0x28", with " on line M" when the bytes stand
  // on a later line than the record's first, and " is " or " are ".
  std::string bytes_are(const unsigned char* bytes, std::size_t count) const;
  // "NAME: line N: what", or "NAME: line N, field F: what" for the field
  // being read when `in_field`.
  [[noreturn]] void fail(std::string_view what, bool in_field) const;
  // "NAME: what", for the file as a whole.
  [[noreturn]] void fail_file(std::string_view what) const;

  std::string_view name_;
  std::string_view path_;
  // The encoding chosen, and the one that the machine decodes: ASCII, UTF-8
  // (also for UTF-16, which the stage before it turns into UTF-8) or a code
  // page, once the start of the input has decided.
  input_encoding chosen_;
  input_encoding encoding_;
  decoding_hints hints_;
  // A code page's characters for the bytes from 0x80 on; null for the others.
  const char32_t* upper_half_ = nullptr;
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
  // The bytes of a UTF-8 character taken so far, and the state to go on in
  // once it is complete.
  unsigned char pending_[4] = {};
  std::uint8_t pending_size_ = 0;
  state after_sequence_ = state::in_field;
  // The start of the input, while it may be a byte-order mark: the bytes
  // taken so far, all beyond ASCII.
  bool starting_;
  unsigned char start_[4] = {};
  std::uint8_t start_size_ = 0;
  // UTF-16: the decoder, the UTF-8 it gave for the last block and how much
  // of that the machine has read, and whether it stopped at a fault.
  std::optional<unicode::utf16_decoder> utf16_;
  std::string utf16_text_;
  std::size_t utf16_read_ = 0;
  bool utf16_fault_ = false;
  std::string_view utf16_label_;  // "UTF-16LE" or "UTF-16BE", for messages
};

}  // namespace merge
