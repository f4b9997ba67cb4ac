// convert_field under the fuzzer. The full reader (tokenizer, parser,
// conversion) reads every input; the fast path must give the same answer
// wherever it decides one, and convert_field must be whichever of the two it
// takes. A failure must be a run_error of one line, and a text value read
// from an ASCII field must be UTF-8 (lone surrogates allowed), which is what
// the workbook writer can store.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "literal/convert.h"
#include "literal/fast_path.h"
#include "run_error.h"

namespace {

std::string public_answer(std::string_view text) {
  try {
    const auto v = literal::convert_field(text);
    return v ? literal::dump(*v) : "";
  } catch (const run_error&) {
    return "throws";
  }
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// UTF-8 in which a surrogate (ED A0..BF xx) may stand alone.
bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
    if (c < 0x80) {
      length = 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      if (c == 0xE0) low = 0xA0;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if (!is_continuation(d)) return false;
      if (k == 1 && (d < low || d > high)) return false;
    }
    i += length;
  }
  return true;
}

// Every text inside a value, containers entered.
bool texts_are_utf8(const literal::field_value& v) {
  if (const auto* t = std::get_if<literal::text_value>(&v.v)) return is_utf8(t->utf8);
  if (const auto* c = std::get_if<literal::container_value>(&v.v)) {
    for (const literal::field_value& item : c->items)
      if (!texts_are_utf8(item)) return false;
  }
  return true;
}

// The full reader's answer as a dump: "" for no literal, "throws" for a
// run_error (its message goes to `message`). `texts_utf8` says whether every
// text in the value is UTF-8.
std::string full_answer(std::string_view text, std::string& message, bool& texts_utf8) {
  try {
    const auto v = literal::convert_field_full(text);
    texts_utf8 = !v || texts_are_utf8(*v);
    return v ? literal::dump(*v) : "";
  } catch (const run_error& e) {
    message = e.what();
    return "throws";
  }
}

[[noreturn]] void fail(const char* what, std::string_view text, const std::string& a,
                       const std::string& b) {
  std::fprintf(stderr, "%s\ntext (%zu bytes): [%.*s]\nfirst: [%s]\nsecond: [%s]\n", what,
               text.size(), static_cast<int>(text.size()), text.data(), a.c_str(), b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string message;
  bool texts_utf8 = true;
  const std::string full = full_answer(text, message, texts_utf8);
  if (full == "throws" && message.find('\n') != std::string::npos) {
    fail("a message of more than one line", text, message, "");
  }

  std::optional<literal::field_value> fast;
  const literal::fast_answer answer = literal::convert_fast(text, fast);
  std::string taken = full;
  if (answer != literal::fast_answer::undecided) {
    if ((answer == literal::fast_answer::value) != fast.has_value()) {
      fail("the fast path's answer and value disagree", text,
           answer == literal::fast_answer::value ? "value" : "no literal",
           fast ? literal::dump(*fast) : "no value");
    }
    taken = fast ? literal::dump(*fast) : "";
    if (taken != full) fail("the fast path differs from the full reader", text, taken, full);
  }

  const std::string conversion = public_answer(text);
  if (conversion != taken) fail("convert_field differs from the path it takes", text, conversion, taken);

  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii && !texts_utf8) fail("a text value that is not UTF-8", text, full, "");
  return 0;
}
