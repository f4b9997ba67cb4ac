// The one failure type of a merge attempt, shared by every module.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "unicode/utf8.h"

// Whether a terminal acts on `c` instead of showing it: the C0 controls and
// DEL, the C1 controls (U+009B is the 8-bit form of ESC [, U+0085 a line
// end), and the bidirectional embeddings, overrides and isolates, which can
// reorder the rest of a line.
constexpr bool is_terminal_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c < 0xA0) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// `text` made fit for a one-line message that a terminal shows as it is:
// every byte that is no UTF-8 becomes \xFF, a C0 control or DEL \n, \r,
// \t or \x1B, and a C1 or bidirectional control its code point, \u009B or
// \u202E (so that it cannot be taken for a byte); any other UTF-8 stays as
// it is. The one escaper of every message: names that come from the file
// system, field texts and arguments may hold anything.
inline std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // \x and two hex digits, or \u and four.
  const auto escape = [&out](char form, char32_t value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '\\';
    out += form;
    for (int shift = form == 'x' ? 4 : 12; shift >= 0; shift -= 4) {
      out += hex[(value >> shift) & 15];
    }
  };
  for (std::size_t i = 0; i < text.size();) {
    const unicode::utf8_sequence seq = unicode::decode_utf8(text, i);
    if (!seq.valid || unicode::is_surrogate(seq.code)) {
      escape('x', static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    const char32_t code = seq.code;
    if (!is_terminal_control(code)) {
      out.append(text.substr(i, seq.length));
    } else if (code == '\n') {
      out += "\\n";
    } else if (code == '\r') {
      out += "\\r";
    } else if (code == '\t') {
      out += "\\t";
    } else {
      escape(code < 0x80 ? 'x' : 'u', code);
    }
    i += seq.length;
  }
  return out;
}

// How much of a field's text a message shows.
inline constexpr std::size_t shown_text_length = 40;

// Where a failure stands in a file, kept apart from its reason so that each
// audience gets the place in its own form.
// Built by name, `{.name = ..., .line = ...}`, so that a member added later
// cannot take another's value.
struct file_position {
  std::string name = {};    // the file's name, as printable() leaves it
  std::string path = {};    // its path as given, or joined to the folder given; printable
  std::uint64_t line = 0;   // the line on which the record starts, from 1; 0: the whole file
  std::uint64_t field = 0;  // the field's number in its record, from 1; 0: the whole record
  std::string text = {};    // the start of the field's text as a message shows it; may be empty
};

// Who reads a message: the dialogue's user, who chose a folder and knows its
// files by name, or a script's log, editor or `grep -n`, which want a path.
enum class message_form { dialogue, command_line };

// The one place that spells a position out, followed by `reason`:
//   dialogue:      "sales.csv: line 41, field 3: [1, 2]: reason",
//                  "sales.csv: line 41: reason", "sales.csv: reason";
//   command line:  "data/sales.csv:41: field 3: [1, 2]: reason",
//                  "data/sales.csv:41: reason", "data/sales.csv: reason".
// An empty text is left out; a position without a path uses the name.
inline std::string position_message(const file_position& where, std::string_view reason,
                                    message_form form) {
  const bool dialogue = form == message_form::dialogue;
  std::string m = dialogue || where.path.empty() ? where.name : where.path;
  if (where.line != 0) {
    m += dialogue ? ": line " : ":";
    m += std::to_string(where.line);
    if (where.field != 0) {
      m += dialogue ? ", field " : ": field ";
      m += std::to_string(where.field);
      if (!where.text.empty()) {
        m += ": ";
        m += where.text;
      }
    }
  }
  m += ": ";
  m += reason;
  return m;
}

// The failure of one merge attempt. Carries one line of message text that
// names what failed and where ("sales.csv: line 4, field 2: byte 0xC3 is not
// ASCII"); a failure in a file also carries its position apart, so that the
// command line can name the place in its own form.
// Thrown where the failure happens; caught only in the app.
class run_error : public std::runtime_error {
 public:
  explicit run_error(const std::string& message) : std::runtime_error(message) {}
  // what() is the dialogue's form.
  run_error(file_position where, std::string_view reason)
      : std::runtime_error(position_message(where, reason, message_form::dialogue)),
        where_(std::make_shared<const file_position>(std::move(where))),
        reason_(std::make_shared<const std::string>(reason)) {}

  // The position, or nullptr for a failure that is not in a file.
  const file_position* where() const { return where_.get(); }
  // What failed, without the position; what() for a failure that has none.
  std::string_view reason() const { return reason_ ? std::string_view(*reason_) : what(); }
  // The message in the form that `form` reads.
  std::string message(message_form form) const {
    return where_ ? position_message(*where_, *reason_, form) : what();
  }

 private:
  // Shared, so that copying the exception cannot throw.
  std::shared_ptr<const file_position> where_;
  std::shared_ptr<const std::string> reason_;
};

// Where a field stands, in the file's own terms, for messages about it.
// Built cheaply for every field; turned into a file_position only when a
// message is actually thrown. Built by name, as file_position is.
struct field_place {
  std::string_view file = {};  // the CSV file's name, as printable() leaves it
  std::uint64_t line = 0;      // the line of the file on which the record starts, from 1; 0: none
  std::uint64_t field = 0;     // the field's number in its record, from 1; 0: none
  std::string_view text = {};  // the field's text, as the file holds it
  std::string_view path = {};  // the file's path for the command line, printable; empty: `file`
};

// The position of `place`. The field's text is shown by its first 40
// characters, made printable, with an ellipsis when cut.
inline file_position position_of(const field_place& place) {
  file_position where{.name = std::string(place.file),
                      .path = std::string(place.path),
                      .line = place.line,
                      .field = place.field};
  if (!place.text.empty()) {
    // Field texts are UTF-8: the cut falls before a lead byte, so that no
    // character is split (bytes that are no UTF-8 are shown as escapes).
    std::size_t cut = 0;
    for (std::size_t characters = 0; cut < place.text.size() && characters < shown_text_length;
         ++characters) {
      ++cut;
      while (cut < place.text.size() && (static_cast<unsigned char>(place.text[cut]) & 0xC0) == 0x80) ++cut;
    }
    where.text = printable(place.text.substr(0, cut));
    if (cut < place.text.size()) where.text += "\xE2\x80\xA6";  // U+2026 HORIZONTAL ELLIPSIS
  }
  return where;
}

// The dialogue's message for a failure at `place`: "sales.csv: line 41,
// field 3: [1, 2]: " followed by `what`.
inline std::string place_message(const field_place& place, std::string_view what) {
  return position_message(position_of(place), what, message_form::dialogue);
}

// Throws run_error for `what` at `place`, or without a position when there
// is no place (a field converted on its own).
[[noreturn]] inline void throw_at(const field_place* place, std::string_view what) {
  if (place != nullptr) throw run_error(position_of(*place), what);
  throw run_error(std::string(what));
}

// The failure to save the workbook at `path` (UTF-8, as the user gave it or
// as the tool formed it) for `reason`, the system's message or the tool's
// own: "cannot save PATH: REASON", the one form of every such message.
inline run_error save_error(std::string_view path, std::string_view reason) {
  std::string message = "cannot save " + printable(path) + ": ";
  message += reason;
  return run_error(message);
}
