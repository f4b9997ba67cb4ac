// The ASCII character classes of the literal language, shared by the
// tokenizer, the number code and the string escapes, so that each class has
// one definition. A byte beyond ASCII belongs to none of them.
#pragma once

namespace literal {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }

// The value of a hexadecimal digit in either case; -1 for any other character.
constexpr int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char lower = static_cast<char>(c | 0x20);  // folds the case of letters only
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

constexpr bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// A letter of either case, without the underscore.
constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What a name may begin with, and go on with.
constexpr bool is_name_start(char c) { return is_letter(c) || c == '_'; }
constexpr bool is_name_char(char c) { return is_name_start(c) || is_digit(c); }

}  // namespace literal
