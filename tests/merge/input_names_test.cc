// The names of encodings and delimiters (src/merge/input_names.cc), and what
// a message says each option takes.
#include "merge/input_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using merge::input_encoding;

TEST(InputNames, EncodingNames) {
  EXPECT_EQ(merge::encoding_named("ascii"), input_encoding::ascii);
  EXPECT_EQ(merge::encoding_named("UTF-8"), input_encoding::utf_8);
  EXPECT_EQ(merge::encoding_named("Windows-1252"), input_encoding::windows_1252);
  EXPECT_EQ(merge::encoding_named("latin-1"), input_encoding::latin_1);
  EXPECT_EQ(merge::encoding_named("ISO-8859-1"), input_encoding::latin_1);
  for (std::string_view name : {"", "utf8", "utf-16", "cp1252", "latin1", "utf-8 "}) {
    EXPECT_EQ(merge::encoding_named(name), std::nullopt) << name;
  }
}

// Every name that a message lists is read back as its encoding.
TEST(InputNames, EncodingChoicesListEveryName) {
  EXPECT_EQ(merge::encoding_choices(), "ascii, utf-8, windows-1252, latin-1 or iso-8859-1");
  for (const auto& e : merge::encoding_names) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(merge::encoding_named(e.name), e.encoding);
  }
}

TEST(InputNames, DelimiterNames) {
  const struct {
    std::string value;
    std::optional<char> delimiter;
  } cases[] = {
      {"tab", '\t'},   {"\t", '\t'},  {";", ';'},   {"|", '|'},
      {",", ','},      {"-", '-'},    {" ", ' '},   {"\x7F", '\x7F'},
      {"\"", std::nullopt},           {"\r", std::nullopt},
      {"\n", std::nullopt},           {std::string(1, '\0'), std::nullopt},
      {"", std::nullopt},             {";;", std::nullopt},
      {"TAB", std::nullopt},          {"\xC2\xA7", std::nullopt},  // one character, not ASCII
      {"\xA7", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.value));
    EXPECT_EQ(merge::delimiter_named(c.value), c.delimiter);
  }
}

}  // namespace
