// The typing rules of the command line (src/merge/typing_rules.cc): numbers with a decimal comma or thousands commas, plain typing, trimmed blanks.
#include "merge/typing_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "literal/field_value.h"

namespace {

using merge::number_style;

struct typing_case {
  std::string_view text;
  std::string_view dump;  // empty: not such a number, left to the field language
};

// The value's dump, or "" when the text is not read as a styled number. An
// earlier value in the slot must be replaced, or kept when nothing is read.
std::string styled(std::string_view text, number_style style) {
  std::optional<literal::field_value> slot = literal::field_value{literal::text_value{"old"}};
  if (!merge::read_styled_number(text, style, slot)) {
    EXPECT_EQ(literal::dump(*slot), "text 'old'") << "the slot changed for " << text;
    return "";
  }
  return literal::dump(*slot);
}

constexpr typing_case decimal_comma_cases[] = {
    {"3,50", "float 3.5"},
    {"-11,00", "float -11"},
    {"+2,5", "float 2.5"},
    {"0,5", "float 0.5"},
    {"-0,0", "float -0"},
    {"1234,5", "float 1234.5"},
    {"1,234", "float 1.234"},  // a tuple to the field language
    {"1.234,56", "float 1234.56"},
    {"1 234,56", "float 1234.56"},
    {"1\xC2\xA0" "234,56", "float 1234.56"},      // no-break space
    {"1\xE2\x80\xAF" "234,56", "float 1234.56"},  // narrow no-break space
    {"-12.345.678,9", "float -12345678.9"},
    {"1.234", "int 1234"},  // a point groups thousands
    {"999.999.999.999.999.999", "int 999999999999999999"},
    {"12 345", "int 12345"},
    {"100.000", "int 100000"},
    // Near misses: the field language decides.
    {"1.5", ""},
    {"1.2345", ""},
    {"0.500", ""},  // a first group never begins with 0
    {"1234.567", ""},
    {"12.34.567", ""},
    {"1.234.56", ""},
    {"1,23,4", ""},
    {"1,234,5", ""},
    {"1.234,", ""},
    {"5,", ""},
    {",5", ""},
    {"01,5", ""},
    {"00,5", ""},
    {"-", ""},
    {"+-1,5", ""},
    {"1 234.567,5", ""},  // separators of two kinds
    {"1.234 567", ""},
    {"1  234", ""},
    {" 3,50", ""},
    {"3,50 ", ""},
    {"1\xC2" "234", ""},  // half a no-break space
    {"1,5e3", ""},
    {"1_000,5", ""},
    {"", ""},
};

TEST(TypingRules, DecimalComma) {
  for (const auto& c : decimal_comma_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(styled(c.text, number_style::decimal_comma), c.dump);
  }
}

constexpr typing_case thousands_comma_cases[] = {
    {"1,234.50", "float 1234.5"},
    {"1,234,567", "int 1234567"},
    {"-1,234", "int -1234"},
    {"+1,000", "int 1000"},
    {"1,050", "int 1050"},  // text to the field language (050)
    {"12,345,678.125", "float 12345678.125"},
    // Near misses: the field language decides.
    {"1234.50", ""},
    {"1234", ""},
    {"1,23,4", ""},
    {"12,34", ""},
    {"1,2345", ""},
    {"1234,567", ""},
    {"0,123", ""},
    {"1,234.", ""},
    {"1,234.5.6", ""},
    {"1.234,56", ""},
    {"1 234", ""},
    {"1,234,56", ""},
    {",234", ""},
};

TEST(TypingRules, ThousandsComma) {
  for (const auto& c : thousands_comma_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(styled(c.text, number_style::thousands_comma), c.dump);
  }
}

TEST(TypingRules, StyledNumbersRoundAsTheirDecimalValue) {
  // The double nearest to the decimal value, as strtod reads the same
  // digits without separators; at and beyond a double's precision too.
  const struct {
    std::string_view text;
    number_style style;
    const char* decimal;
  } cases[] = {
      {"0,1", number_style::decimal_comma, "0.1"},
      {"1.234.567,890123456789", number_style::decimal_comma, "1234567.890123456789"},
      {"9.007.199.254.740.993,0", number_style::decimal_comma, "9007199254740993.0"},
      {"0,30000000000000004441", number_style::decimal_comma, "0.30000000000000004441"},
      {"123,456,789.0000000000000001", number_style::thousands_comma, "123456789.0000000000000001"},
      {"2,251,799,813,685,248.25", number_style::thousands_comma, "2251799813685248.25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<literal::field_value> slot;
    ASSERT_TRUE(merge::read_styled_number(c.text, c.style, slot));
    const double* value = std::get_if<double>(&slot->v);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, std::strtod(c.decimal, nullptr));
  }
  // Too large for a double: infinity, as the field language's 1e400.
  std::string huge = "1";
  for (int i = 0; i < 110; ++i) huge += ".000";
  std::optional<literal::field_value> slot;
  ASSERT_TRUE(merge::read_styled_number("-" + huge + ",5", number_style::decimal_comma, slot));
  EXPECT_EQ(literal::dump(*slot), "float -inf");
  ASSERT_TRUE(merge::read_styled_number(huge, number_style::decimal_comma, slot));
  EXPECT_EQ(literal::dump(*slot).size(), 4 + 331u);  // "int " and the digits: an integer is exact
}

// The dump of `text` under plain typing; "" when it keeps its text.
std::string plain(std::string_view text) {
  std::optional<literal::field_value> slot = literal::field_value{literal::text_value{"old"}};
  merge::read_plain(text, slot);
  return slot ? literal::dump(*slot) : "";
}

constexpr typing_case plain_cases[] = {
    {"0", "int 0"},
    {"-0", "int 0"},
    {"42", "int 42"},
    {"+5", "int 5"},
    {"-17", "int -17"},
    {"9007199254740993", "int 9007199254740993"},
    {"3.25", "float 3.25"},
    {"-1.50", "float -1.5"},
    {"0.001", "float 0.001"},
    {"-0.0", "float -0"},
    {"1e3", "float 1000"},
    {"2.5E-2", "float 0.025"},
    {"1e+2", "float 100"},
    {"1e-400", "float 0"},
    {"True", "bool True"},
    {"False", "bool False"},
    // Their own texts.
    {"1e400", ""},  // infinite: "inf" would say less than the text
    {"-1e400", ""},
    {"007", ""},
    {"00", ""},
    {"01.5", ""},
    {".5", ""},
    {"1.", ""},
    {"1e", ""},
    {"1e+", ""},
    {"1_000", ""},
    {"1915_139", ""},
    {"0x6c6965", ""},
    {"0b101", ""},
    {"2017. #Mayweather", ""},
    {"42 # items", ""},
    {"(5)", ""},
    {"- 5", ""},
    {"--5", ""},
    {"2j", ""},
    {"1,234", ""},
    {"[1, 2]", ""},
    {"...", ""},
    {"None", ""},
    {"'abc'", ""},
    {"true", ""},
    {"inf", ""},
    {"nan", ""},
    {" 1", ""},
    {"1 ", ""},
    {"", ""},
};

TEST(TypingRules, Plain) {
  for (const auto& c : plain_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(plain(c.text), c.dump);
  }
}

TEST(TypingRules, TrimDropsSpacesAndTabsAtBothEnds) {
  const struct {
    std::string_view text, trimmed;
  } cases[] = {
      {" 26 ", "26"},      {"\t26\t", "26"},  {" \t a b \t ", "a b"}, {"x", "x"},
      {"   ", ""},         {"", ""},          {"\na\n", "\na\n"},    {"\xC2\xA0" "1", "\xC2\xA0" "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(merge::trim_blanks(c.text), c.trimmed);
  }
}

// How one field is typed under `typing`: "direct", the value's dump, "text",
// or "language" when the field language must decide.
std::string typed(std::string_view text, const merge::field_typing& typing) {
  merge::converted_field slot;
  if (!merge::type_by_options(text, typing, slot)) return "language";
  EXPECT_EQ(slot.text, text);
  if (slot.direct != merge::direct_form::none) return "direct";
  return slot.value ? literal::dump(*slot.value) : "text";
}

TEST(TypingRules, OptionsCombine) {
  const merge::field_typing language;
  const merge::field_typing plain_only{.plain = true};
  const merge::field_typing comma_plain{number_style::decimal_comma, true};
  const merge::field_typing comma{number_style::decimal_comma};
  const merge::field_typing thousands_plain{number_style::thousands_comma, true};
  const struct {
    std::string_view text;
    const merge::field_typing& typing;
    std::string_view outcome;
  } cases[] = {
      {"12", language, "direct"},
      {"0.5", language, "direct"},
      {"1e3", language, "language"},
      {"None", language, "language"},
      {"12", plain_only, "direct"},
      {"1e3", plain_only, "float 1000"},
      {"None", plain_only, "text"},
      {"1,234", plain_only, "text"},
      // A number option's forms come first, then plain typing.
      {"1.234", comma, "int 1234"},
      {"1.5", comma, "direct"},
      {"1.234", comma_plain, "int 1234"},
      {"1,5", comma_plain, "float 1.5"},
      {"[1]", comma_plain, "text"},
      {"1,234.5", thousands_plain, "float 1234.5"},
      {"1,23,4", thousands_plain, "text"},
      {"True", thousands_plain, "bool True"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(typed(c.text, c.typing), c.outcome);
  }
}

}  // namespace
