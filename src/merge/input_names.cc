#include "merge/input_names.h"

#include <cstddef>
#include <iterator>

namespace merge {

std::optional<input_encoding> encoding_named(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const encoding_name& e : encoding_names) {
    if (e.name == lower) return e.encoding;
  }
  return std::nullopt;
}

std::string encoding_choices() {
  std::string text;
  for (std::size_t i = 0; i < std::size(encoding_names); ++i) {
    if (i != 0) text += i + 1 == std::size(encoding_names) ? " or " : ", ";
    text += encoding_names[i].name;
  }
  return text;
}

std::optional<char> delimiter_named(std::string_view value) {
  if (value == "tab") return '\t';
  if (value.size() != 1) return std::nullopt;
  const auto c = static_cast<unsigned char>(value[0]);
  if (c >= 0x80 || c == '"' || c == '\r' || c == '\n' || c == '\0') return std::nullopt;
  return value[0];
}

}  // namespace merge
