// The names of encodings and delimiters (src/merge/input_names.cc), and what
// a message says each option takes.
#include "merge/input_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

using merge::code_page_encoding;
using merge::input_encoding;
using enum unicode::code_page;

// Case does not matter and several aliases share an encoding, but a name must match in full:
// "cp125" is only the start of one, "utf-8 " has a trailing space, and "windows-1259" is one past
// the last Windows page.
TEST(InputNames, EncodingNames) {
  const struct {
    std::string_view name;
    std::optional<input_encoding> encoding;
  } cases[] = {
      {"auto", input_encoding::automatic},      {"AUTO", input_encoding::automatic},
      {"ascii", input_encoding::ascii},         {"US-ASCII", input_encoding::ascii},
      {"UTF-8", input_encoding::utf_8},         {"utf8", input_encoding::utf_8},
      {"utf-16", input_encoding::utf_16},       {"UTF16LE", input_encoding::utf_16le},
      {"utf-16be", input_encoding::utf_16be},   {"Windows-1252", code_page_encoding(windows_1252)},
      {"cp1250", code_page_encoding(windows_1250)}, {"CP1258", code_page_encoding(windows_1258)},
      {"latin-1", code_page_encoding(iso_8859_1)},  {"latin1", code_page_encoding(iso_8859_1)},
      {"ISO-8859-1", code_page_encoding(iso_8859_1)}, {"iso8859-2", code_page_encoding(iso_8859_2)},
      {"latin9", code_page_encoding(iso_8859_15)},  {"KOI8-R", code_page_encoding(koi8_r)},
      {"koi8u", code_page_encoding(koi8_u)},        {"mac", code_page_encoding(mac_roman)},
      {"Macintosh", code_page_encoding(mac_roman)}, {"cp850", code_page_encoding(ibm_850)},
      {"IBM850", code_page_encoding(ibm_850)},
      // Near misses are no names.
      {"", std::nullopt},           {"utf-8 ", std::nullopt},      {"utf-32", std::nullopt},
      {"windows-1259", std::nullopt}, {"cp125", std::nullopt},     {"latin", std::nullopt},
      {"iso-8859-3", std::nullopt}, {"koi8", std::nullopt},        {"utf_8", std::nullopt},
  };
  for (const auto& c : cases) {
    // The name is streamed in because this loop has no SCOPED_TRACE to tell its cases apart.
    EXPECT_EQ(merge::encoding_named(c.name), c.encoding) << c.name;
  }
}

// Every name of the table is read back as its encoding, and the first name
// of each encoding is its label.
TEST(InputNames, EveryNameAndLabel) {
  // A name reads back as one encoding, so this also fails if two entries give the same name to
  // different encodings.
  for (const auto& e : merge::encoding_names) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(merge::encoding_named(e.name), e.encoding);
  }
  // These labels pin the order of the table: an alias moved ahead of an encoding's first name
  // would become its label.
  EXPECT_EQ(merge::encoding_label(input_encoding::automatic), "auto");
  EXPECT_EQ(merge::encoding_label(code_page_encoding(iso_8859_1)), "iso-8859-1");
  EXPECT_EQ(merge::encoding_label(code_page_encoding(windows_1252)), "windows-1252");
  EXPECT_EQ(merge::encoding_label(code_page_encoding(mac_roman)), "mac-roman");
  EXPECT_EQ(merge::encoding_label(code_page_encoding(ibm_850)), "ibm850");
}

TEST(InputNames, ChoicesByOwnNames) {
  // The nine Windows pages are folded into one range. The code page list below is the tail of this
  // one, without auto, ascii and the UTF names, so a code page added to the choices changes both
  // texts.
  EXPECT_EQ(merge::encoding_choices(),
            "auto, ascii, utf-8, utf-16, utf-16le, utf-16be, windows-1250 to windows-1258, "
            "iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, koi8-u, mac-roman or ibm850");
  EXPECT_EQ(merge::code_page_choices(),
            "windows-1250 to windows-1258, iso-8859-1, iso-8859-2, iso-8859-15, koi8-r, koi8-u, "
            "mac-roman or ibm850");
}

// A value is one ASCII byte or the exact word tab. Quote, carriage return, line feed and NUL are
// refused; \x7F, the highest ASCII value, is still taken.
TEST(InputNames, DelimiterNames) {
  const struct {
    // A std::string so that the NUL case keeps its one byte; the plain literal "\0" would convert
    // to an empty string and only repeat the empty case.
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
