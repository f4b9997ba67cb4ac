#include "merge/input_names.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <vector>

namespace merge {

namespace {

// No two rows share a name, every encoding has one, and an encoding's own
// name comes before its aliases, encodings in their order, names in lower
// case.
constexpr bool names_are_sound() {
  for (std::size_t i = 0; i < std::size(encoding_names); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (encoding_names[i].name == encoding_names[j].name) return false;
    }
    for (const char c : encoding_names[i].name) {
      if (c >= 'A' && c <= 'Z') return false;
    }
    // Each row names the encoding of the row before it, or the next one.
    const auto step = static_cast<int>(encoding_names[i].encoding) -
                      static_cast<int>(i == 0 ? input_encoding::automatic : encoding_names[i - 1].encoding);
    if (step != 0 && step != 1) return false;
  }
  return encoding_names[std::size(encoding_names) - 1].encoding == last_encoding;
}
static_assert(names_are_sound(), "encoding_names: a name twice, out of order or not in lower case");

// "a, b, x1 to x3 or c": the names, where three or more in a row differ only
// in their last character and count up by it (windows-1250, windows-1251,
// ...) as the first and the last of them.
std::string choices_of(const std::vector<std::string_view>& names) {
  std::vector<std::string> items;
  for (std::size_t i = 0; i < names.size();) {
    std::size_t last = i;
    const auto continues = [&](std::size_t k) {
      const std::string_view a = names[k - 1];
      const std::string_view b = names[k];
      return a.size() == b.size() && a.size() > 1 && a.substr(0, a.size() - 1) == b.substr(0, b.size() - 1) &&
             a.back() + 1 == b.back();
    };
    while (last + 1 < names.size() && continues(last + 1)) ++last;
    if (last - i >= 2) {
      items.push_back(std::string(names[i]) + " to " + std::string(names[last]));
    } else {
      last = i;
      items.emplace_back(names[i]);
    }
    i = last + 1;
  }
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// The own names of the encodings from `first` on.
std::vector<std::string_view> own_names(input_encoding first) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i < std::size(encoding_names); ++i) {
    const encoding_name& e = encoding_names[i];
    if (e.encoding >= first && (i == 0 || encoding_names[i - 1].encoding != e.encoding)) {
      names.push_back(e.name);
    }
  }
  return names;
}

}  // namespace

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

std::string_view encoding_label(input_encoding encoding) {
  const auto* own = std::find_if(std::begin(encoding_names), std::end(encoding_names),
                                 [&](const encoding_name& e) { return e.encoding == encoding; });
  return own == std::end(encoding_names) ? std::string_view() : own->name;
}

std::string encoding_choices() { return choices_of(own_names(input_encoding::automatic)); }

std::string code_page_choices() { return choices_of(own_names(input_encoding::first_code_page)); }

std::optional<char> delimiter_named(std::string_view value) {
  if (value == "tab") return '\t';
  if (value.size() != 1) return std::nullopt;
  const auto c = static_cast<unsigned char>(value[0]);
  if (c >= 0x80 || c == '"' || c == '\r' || c == '\n' || c == '\0') return std::nullopt;
  return value[0];
}

}  // namespace merge
