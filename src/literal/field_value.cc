/*
 * Renders a field value as tagged text and names its kind. dump starts an empty string that
 * dump_to and the dumper visitor extend in place, calling each other once per nested item, so
 * output follows the tree depth first. Kind names come from tables indexed by variant position or
 * container kind.
 */
#include "literal/field_value.h"

#include <charconv>

#include "literal/number.h"

namespace literal {
namespace {

// Shortest text that reads back as the same double: "0.5", "1e+16", "inf", "-0".
void append_double(std::string& out, double d) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // to_chars cannot run out of room. It writes no terminator, hence the append up to result.ptr.
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, d);
  out.append(buffer, result.ptr);
}

void append_hex_escape(std::string& out, unsigned char c) {
  constexpr char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 15];
}

// Quotes `s` with escapes for the quote, the backslash and control bytes;
// bytes beyond ASCII are escaped in bytes values and kept in texts (UTF-8).
void append_quoted(std::string& out, const std::string& s, bool bytes) {
  out += '\'';
  for (char ch : s) {
    // Where char is signed, a byte such as 0xe9 would be negative and pass the c < 0x20 test
    // below.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\'': out += "\\'"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f || (bytes && c >= 0x80))
          append_hex_escape(out, c);
        else
          out += ch;
    }
  }
  out += '\'';
}

void dump_to(std::string& out, const field_value& value);

// Each variant alternative needs its exact overload: without the bool one, a bool would convert to
// double and print as a float.
struct dumper {
  std::string& out;

  void operator()(const integer_value& i) const {
    out += "int ";
    if (i.negative) out += '-';
    out += decimal_digits(i);
  }
  void operator()(double d) const {
    out += "float ";
    append_double(out, d);
  }
  void operator()(const complex_value& c) const {
    out += "complex(";
    append_double(out, c.real);
    out += ", ";
    append_double(out, c.imag);
    out += ')';
  }
  void operator()(const text_value& t) const {
    out += "text ";
    append_quoted(out, t.utf8, false);
  }
  void operator()(const bytes_value& b) const {
    out += "bytes b";
    append_quoted(out, b.bytes, true);
  }
  void operator()(bool b) const { out += b ? "bool True" : "bool False"; }
  void operator()(const none_value&) const { out += "None"; }
  void operator()(const ellipsis_value&) const { out += "Ellipsis"; }
  void operator()(const container_value& c) const {
    static constexpr const char* names[] = {"tuple", "list", "set", "dict"};
    out += names[static_cast<int>(c.kind)];
    out += '(';
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      // Odd positions in a dict hold values, so items 1, 2, 3, 4 give "dict(int 1: int 2, int 3:
      // int 4)".
      if (i > 0) out += c.kind == container_kind::dict && i % 2 == 1 ? ": " : ", ";
      dump_to(out, c.items[i]);
    }
    out += ')';
  }
};

void dump_to(std::string& out, const field_value& value) { std::visit(dumper{out}, value.v); }

}  // namespace

std::string decimal_digits(const integer_value& i) {
  return i.hex ? integer_digits(i.digits, 16) : i.digits;
}

std::string dump(const field_value& value) {
  std::string out;
  dump_to(out, value);
  return out;
}

const char* kind_name(const field_value& value) {
  // Must keep the order of the variant's alternatives. Containers come last, at index 8, past the
  // end of this table, so they are handled first.
  static constexpr const char* names[] = {"integer", "float",   "complex number", "text",
                                          "bytes",   "boolean", "None",           "ellipsis"};
  if (const auto* c = std::get_if<container_value>(&value.v)) {
    static constexpr const char* container_names[] = {"tuple", "list", "set", "dict"};
    return container_names[static_cast<int>(c->kind)];
  }
  return names[value.v.index()];
}

}  // namespace literal
