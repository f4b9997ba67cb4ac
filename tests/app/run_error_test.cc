// The pieces of every positioned message: names and texts made printable on
// one line, and the place of a field in the file's own terms.
#include "run_error.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Printable, EscapesWhatCannotStandOnOneLine) {
  const struct {
    std::string text;
    std::string_view shown;
  } cases[] = {
      {"sales.csv", "sales.csv"},
      {"two\nlines\r\n.csv", "two\\nlines\\r\\n.csv"},
      {"tab\there", "tab\\there"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"esc\x1B[31mred\x7F", "esc\\x1B[31mred\\x7F"},
      {"donn\xC3\xA9" "es \xE6\x95\xB0 \xF0\x9F\x98\x80", "donn\xC3\xA9" "es \xE6\x95\xB0 \xF0\x9F\x98\x80"},
      {"caf\xE9", "caf\\xE9"},                      // Latin-1, no UTF-8
      {"cut \xE6\x95", "cut \\xE6\\x95"},           // a sequence cut short
      {"\xC0\xAF", "\\xC0\\xAF"},                   // overlong
      {"sur\xED\xA0\x80", "sur\\xED\\xA0\\x80"},    // an encoded surrogate
      // C1 controls and the bidirectional controls by their code points;
      // the characters on either side of each range stay.
      {"c1 \xC2\x80 \xC2\x85 \xC2\x9B \xC2\x9F", "c1 \\u0080 \\u0085 \\u009B \\u009F"},
      {"nbsp \xC2\xA0 \xC2\xA9", "nbsp \xC2\xA0 \xC2\xA9"},
      {"bidi \xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE",
       "bidi \\u202A\\u202B\\u202C\\u202D\\u202E"},
      {"isolates \xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9",
       "isolates \\u2066\\u2067\\u2068\\u2069"},
      {"\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",  // U+2029, U+202F, U+2065, U+206A
       "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
      {"back\\slash", "back\\slash"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(printable(c.text), c.shown);
  }
}

TEST(PlaceMessage, FileLineFieldAndTheStartOfTheText) {
  const std::string forty(40, 'x');
  const std::string forty_one = forty + "y";
  const std::string tabs = std::string(39, '\t') + "\n\n";
  std::string tabs_shown;
  for (int i = 0; i < 39; ++i) tabs_shown += "\\t";
  const struct {
    field_place place;
    std::string message;
  } cases[] = {
      {{.file = "sales.csv", .line = 41, .field = 3, .text = "[1, 2]"},
       "sales.csv: line 41, field 3: [1, 2]: refused"},
      {{.file = "sales.csv", .line = 1, .field = 1, .text = ""},
       "sales.csv: line 1, field 1: refused"},
      {{.file = "a.csv", .line = 2, .field = 7, .text = "[1,\n2]"},
       "a.csv: line 2, field 7: [1,\\n2]: refused"},
      {{.file = "a.csv", .line = 2, .field = 7, .text = forty},
       "a.csv: line 2, field 7: " + forty + ": refused"},
      {{.file = "a.csv", .line = 2, .field = 7, .text = forty_one},
       "a.csv: line 2, field 7: " + forty + "\xE2\x80\xA6: refused"},
      // Cut first, escaped then: forty characters of the field, however
      // long their escapes.
      {{.file = "a.csv", .line = 9, .field = 1, .text = tabs},
       "a.csv: line 9, field 1: " + tabs_shown + "\\n\xE2\x80\xA6: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(place_message(c.place, "refused"), c.message);
  }
}

// Each position in both forms: the dialogue names the file, the command line
// gives its path in the form that editors and `grep -n` share.
TEST(PositionMessage, BothForms) {
  const struct {
    file_position where;
    std::string dialogue, command_line;
  } cases[] = {
      {{.name = "a.csv", .path = "in/a.csv", .line = 41, .field = 3, .text = "[1, 2]"},
       "a.csv: line 41, field 3: [1, 2]: refused",
       "in/a.csv:41: field 3: [1, 2]: refused"},
      {{.name = "a.csv", .path = "in/a.csv", .line = 41, .field = 3, .text = ""},
       "a.csv: line 41, field 3: refused", "in/a.csv:41: field 3: refused"},
      {{.name = "a.csv", .path = "in/a.csv", .line = 9, .field = 0, .text = ""},
       "a.csv: line 9: refused", "in/a.csv:9: refused"},
      {{.name = "a.csv", .path = "in/a.csv", .line = 0, .field = 0, .text = ""},
       "a.csv: refused", "in/a.csv: refused"},
      {{.name = "a.csv", .path = "", .line = 2, .field = 1, .text = "x"},
       "a.csv: line 2, field 1: x: refused", "a.csv:2: field 1: x: refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command_line);
    EXPECT_EQ(position_message(c.where, "refused", message_form::dialogue), c.dialogue);
    EXPECT_EQ(position_message(c.where, "refused", message_form::command_line), c.command_line);
    const run_error e(c.where, "refused");
    EXPECT_EQ(std::string(e.what()), c.dialogue);
    EXPECT_EQ(e.message(message_form::command_line), c.command_line);
    ASSERT_NE(e.where(), nullptr);
    EXPECT_EQ(e.where()->line, c.where.line);
  }
  // A failure outside any file reads the same in both forms.
  const run_error plain("cannot save x.xlsx: Permission denied");
  EXPECT_EQ(plain.where(), nullptr);
  EXPECT_EQ(plain.message(message_form::command_line), "cannot save x.xlsx: Permission denied");
}

// A field's place with a path keeps the path for the command line alone.
TEST(PositionMessage, FromAFieldPlace) {
  const std::string long_text(50, 'z');
  const field_place place{
      .file = "a.csv", .line = 7, .field = 2, .text = long_text, .path = "data/a.csv"};
  try {
    throw_at(&place, "refused");
  } catch (const run_error& e) {
    EXPECT_EQ(std::string(e.what()), "a.csv: line 7, field 2: " + std::string(40, 'z') + "\xE2\x80\xA6: refused");
    EXPECT_EQ(e.message(message_form::command_line),
              "data/a.csv:7: field 2: " + std::string(40, 'z') + "\xE2\x80\xA6: refused");
  }
  EXPECT_THROW(throw_at(&place, "x"), run_error);
  try {
    throw_at(nullptr, "unplaced");
  } catch (const run_error& e) {
    EXPECT_EQ(e.where(), nullptr);
    EXPECT_EQ(std::string(e.what()), "unplaced");
  }
}

}  // namespace
