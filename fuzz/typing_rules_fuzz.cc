// The command line's typing rules (merge/typing_rules.h) against a second
// reading: their grammars written as regular expressions, and values read
// by strtod from the digits with the separators taken out. Every text must
// be read as a styled number exactly when its expression matches (and the
// field language would not read it as written), with the same value; under
// plain typing, a text is a number or a boolean exactly when it is a plain
// decimal number or True or False, and its own text otherwise.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <variant>

#include "csv_model.h"
#include "literal/field_value.h"
#include "merge/typing_rules.h"

namespace {

using merge::number_style;

[[noreturn]] void fail(const std::string& what, std::string_view text) {
  std::fprintf(stderr, "%s: [%s]\n", what.c_str(), fuzz::show_bytes(text).c_str());
  std::abort();
}

// The groups of three after a first group, joined by `separator`.
std::string grouped(const std::string& separator) {
  return "[1-9][0-9]{0,2}(?:" + separator + "[0-9]{3})+";
}

const std::regex decimal_comma_grouped(
    "[+-]?(?:" + grouped("\\.") + "|" + grouped(" ") + "|" + grouped("\xC2\xA0") + "|" +
    grouped("\xE2\x80\xAF") + ")(?:,[0-9]+)?");
const std::regex decimal_comma_plain("[+-]?(?:0|[1-9][0-9]*),[0-9]+");
const std::regex thousands_comma("[+-]?" + grouped(",") + "(?:\\.[0-9]+)?");
const std::regex plain_number("[+-]?(?:0|[1-9][0-9]*)(\\.[0-9]+)?([eE][+-]?[0-9]+)?");

// The text's digits with the separators dropped and the decimal mark a
// point, after the sign.
std::string decimal_text(std::string_view text, char decimal_mark) {
  std::string out;
  for (char c : text) {
    if (c >= '0' && c <= '9') out += c;
    if (c == decimal_mark) out += '.';
    if (c == '-') out += c;
  }
  return out;
}

// The double that `decimal` denotes, or 0 where strtod gives up on a value
// too small (so does the field language's reading of floats).
bool same_double(double got, const std::string& decimal) {
  errno = 0;
  const double want = std::strtod(decimal.c_str(), nullptr);
  if (got == want && std::signbit(got) == std::signbit(want)) return true;
  return errno == ERANGE && got == 0 && std::fabs(want) < 1e-300;
}

void check_value(const literal::field_value& value, std::string_view text, char decimal_mark,
                 bool integer) {
  const std::string decimal = decimal_text(text, decimal_mark);
  if (integer) {
    const auto* n = std::get_if<literal::integer_value>(&value.v);
    if (n == nullptr) fail("not an integer", text);
    std::string digits = decimal;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits != "0" && digits.find_first_not_of('0') != 0) fail("digits with leading zeros", text);
    if (n->hex || n->digits != digits || n->negative != (negative && digits != "0")) {
      fail("another integer: " + literal::dump(value), text);
    }
    return;
  }
  const double* d = std::get_if<double>(&value.v);
  if (d == nullptr) fail("not a float: " + literal::dump(value), text);
  if (!same_double(*d, decimal)) fail("another float: " + literal::dump(value), text);
}

void check_style(std::string_view text, number_style style) {
  std::optional<literal::field_value> slot;
  const bool read = merge::read_styled_number(text, style, slot);
  const std::string s(text);
  const char decimal_mark = style == number_style::decimal_comma ? ',' : '.';
  const bool has_fraction = s.find(decimal_mark) != std::string::npos;
  bool expected;
  if (style == number_style::decimal_comma) {
    expected = std::regex_match(s, decimal_comma_grouped) || std::regex_match(s, decimal_comma_plain);
  } else {
    expected = std::regex_match(s, thousands_comma);
  }
  if (read != expected) fail(read ? "read as a styled number" : "not read as a styled number", text);
  if (!read) {
    if (slot) fail("a value without a styled number", text);
    return;
  }
  check_value(*slot, text, decimal_mark, !has_fraction);
}

void check_plain(std::string_view text) {
  std::optional<literal::field_value> slot = literal::field_value{literal::text_value{"old"}};
  merge::read_plain(text, slot);
  const std::string s(text);
  if (s == "True" || s == "False") {
    if (!slot || literal::dump(*slot) != (s == "True" ? "bool True" : "bool False")) fail("no boolean", text);
    return;
  }
  std::smatch parts;
  if (!std::regex_match(s, parts, plain_number)) {
    if (slot) fail("a value for a text that is no plain number: " + literal::dump(*slot), text);
    return;
  }
  const bool integer = !parts[1].matched && !parts[2].matched;
  if (!integer && std::isinf(std::strtod(s.c_str(), nullptr))) {
    if (slot) fail("a value for a float too large: " + literal::dump(*slot), text);
    return;
  }
  if (!slot) fail("no value for a plain number", text);
  if (integer) {
    check_value(*slot, text, '.', true);
  } else {
    const double* d = std::get_if<double>(&slot->v);
    if (d == nullptr || !same_double(*d, s)) fail("another float", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The regular expressions recurse once per character; fields this long
  // teach nothing that shorter ones do not.
  if (size > 1024) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_style(text, number_style::decimal_comma);
  check_style(text, number_style::thousands_comma);
  check_plain(text);
  const std::string_view trimmed = merge::trim_blanks(text);
  if (!trimmed.empty() && (trimmed.front() == ' ' || trimmed.front() == '\t' || trimmed.back() == ' ' ||
                           trimmed.back() == '\t')) {
    fail("blanks left after trimming", text);
  }
  if (text.find(trimmed) == std::string_view::npos) fail("trimming changed the text", text);
  return 0;
}
