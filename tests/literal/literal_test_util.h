// Shared helpers of the literal tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "literal/convert.h"
#include "literal/fast_path.h"
#include "run_error.h"

namespace literal_test {

struct literal_case {
  std::string_view text;
  std::string_view dump;  // empty: not a literal
};

// The dump of what the text denotes, or "" when it is no literal.
inline std::string convert_dump(std::string_view text) {
  const auto v = literal::convert_field(text);
  return v ? literal::dump(*v) : "";
}

// The answer of the full reader, without the fast path, as a dump: "" for
// no literal, "throws" when the reader throws.
inline std::string full_dump(const std::string& text) {
  try {
    const auto v = literal::convert_field_full(text);
    return v ? literal::dump(*v) : "";
  } catch (const run_error&) {
    return "throws";
  }
}

template <std::size_t n>
void check_cases(const literal_case (&cases)[n]) {
  for (const literal_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "text: [" << c.text << "]");
    EXPECT_EQ(convert_dump(c.text), c.dump);
  }
}

}  // namespace literal_test
