// Number literals of every base and form, and their limits (src/literal/number.cc, convert.cc).
#include <cstdint>
#include <string>
#include <variant>

#include "false_restrict.h"
#include "literal/number.h"
#include "literal_test_util.h"

namespace {

using literal_test::check_cases;
using literal_test::literal_case;

// Zeros alone may repeat in decimal, so 00 is 0, but a zero before another digit refuses the text,
// as in 007. An underscore needs a digit on its right and a digit or the base prefix on its left:
// 0x_1f is 31, while 1_ and 1__000 are refused. Because dump prints decimal whatever the base, the
// long rows also test base conversion around 2^64 and at 2^128.
constexpr literal_case integer_cases[] = {
    {"42", "int 42"},
    {"0", "int 0"},
    {"1_000", "int 1000"},
    {"1_2_3", "int 123"},
    {"00", "int 0"},
    {"0_0", "int 0"},
    {"000_000", "int 0"},
    {"007", ""},
    {"01", ""},
    {"0_7", ""},
    {"1__000", ""},
    {"1_", ""},
    {"_1", ""},
    {"1L", ""},
    {"1a", ""},
    {"123456789012345678901234567890", "int 123456789012345678901234567890"},
    {"0x1F", "int 31"},
    {"0X1f", "int 31"},
    {"0xabcdef", "int 11259375"},
    {"0o17", "int 15"},
    {"0O17", "int 15"},
    {"0b101", "int 5"},
    {"0B101", "int 5"},
    {"0x_1f", "int 31"},
    {"0b_1_0_1", "int 5"},
    {"0x00", "int 0"},
    {"0b0001", "int 1"},
    {"0xFFFFFFFFFFFFFFFF", "int 18446744073709551615"},
    {"0x10000000000000000", "int 18446744073709551616"},
    {"0x100000000000000000000000000000000", "int 340282366920938463463374607431768211456"},
    {"0o1777777777777777777777", "int 18446744073709551615"},  // an octal digit across limbs
    {"0o2000000000000000000000", "int 18446744073709551616"},
    // Every base with a digit outside it, a missing digit, a bad underscore.
    {"0b102", ""},
    {"0b2", ""},
    {"0b", ""},
    {"0b_", ""},
    {"0b1_", ""},
    {"0b__1", ""},
    {"0o8", ""},
    {"0o18", ""},
    {"0o", ""},
    {"0o_", ""},
    {"0x", ""},
    {"0xg", ""},
    {"0x1g", ""},
    {"0x1__0", ""},
    {"0x1_", ""},
    {"0x1j", ""},
    {"0b1j", ""},
    {"0o7e1", ""},
    {"0x1.5", ""},
    {"0d10", ""},
};

// check_cases deduces the array length, so a new row runs without further change. A refused text
// dumps as the empty string, which lets accepted and refused rows share one comparison.
TEST(ConvertField, Integers) { check_cases(integer_cases); }

// A point or an exponent lifts the ban on leading zeros: 007.5 is read, although 007 is not.
// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes down to the even ...992,
// while ...995 goes up to ...996. In 0.0001e310 the exponent alone looks too large, but the value
// is 1e306, so range must be judged on the whole number.
constexpr literal_case float_cases[] = {
    {"3.25", "float 3.25"},
    {"1.", "float 1"},
    {".5", "float 0.5"},
    {"1e3", "float 1000"},
    {"1E3", "float 1000"},
    {"1e+3", "float 1000"},
    {"1e-3", "float 0.001"},
    {"1.e2", "float 100"},
    {".5e1", "float 5"},
    {"007.5", "float 7.5"},
    {"00.5", "float 0.5"},
    {"007e1", "float 70"},
    {"0.0", "float 0"},
    {"1_000.000_1", "float 1000.0001"},
    {"1e1_0", "float 1e+10"},
    {"0.1", "float 0.1"},
    {"1e16", "float 1e+16"},
    {"1e", ""},
    {"1e+", ""},
    {"1e_5", ""},
    {"1_e5", ""},
    {"1_.5", ""},
    {"1._5", ""},
    {"1.2.3", ""},
    {"1..2", ""},
    {"1.5x", ""},
    {"1else", ""},
    // Correct rounding, ties to even.
    {"9007199254740993.0", "float 9007199254740992"},
    {"9007199254740995.0", "float 9007199254740996"},
    {"1.7976931348623157e308", "float 1.7976931348623157e+308"},
    {"1.7976931348623158e308", "float 1.7976931348623157e+308"},
    {"4.9e-324", "float 5e-324"},
    {"2.4703282292062328e-324", "float 5e-324"},
    // Too large is infinity, too small is zero; never an error.
    {"1.7976931348623159e308", "float inf"},
    {"1e400", "float inf"},
    {"-1e400", "float -inf"},
    {"1e99999999999999999999", "float inf"},
    {"0.0001e310", "float 1e+306"},
    {"2.4703282292062327e-324", "float 0"},
    {"1e-400", "float 0"},
    {"-1e-400", "float -0"},
    {"123456789e-99999999999999", "float 0"},
    {"0e99999999999", "float 0"},
    {"0.000e-99999999999", "float 0"},
};

// Comparing dumps instead of doubles keeps the sign of zero visible: -0.0 == 0.0 holds in C++, but
// "float -0" and "float 0" differ.
TEST(ConvertField, Floats) { check_cases(float_cases); }

// The suffix also lifts the ban on leading zeros, so 007j is 7 on the imaginary axis. It must come
// last and directly after a digit or the point, which is why 1_j, 1jj and 1j2 are refused.
constexpr literal_case imaginary_cases[] = {
    {"2j", "complex(0, 2)"},
    {"2J", "complex(0, 2)"},
    {"1e3j", "complex(0, 1000)"},
    {"007j", "complex(0, 7)"},
    {"1.5j", "complex(0, 1.5)"},
    {".5j", "complex(0, 0.5)"},
    {"1.j", "complex(0, 1)"},
    {"0j", "complex(0, 0)"},
    {"1e400j", "complex(0, inf)"},
    {"1_0j", "complex(0, 10)"},
    {"1j2", ""},
    {"1jj", ""},
    {"1_j", ""},
};

TEST(ConvertField, Imaginaries) { check_cases(imaginary_cases); }

// One sign is allowed in total, on either side of the parentheses: -(7) and (-7) are read, but
// -(-5) is refused. Negation reaches both parts of an imaginary, so -2j has the real part -0. An
// integer has no negative zero, so -0 dumps as 0 where -0.0 keeps its sign.
constexpr literal_case sign_cases[] = {
    {"-7", "int -7"},
    {"- 7", "int -7"},
    {"-(7)", "int -7"},
    {"(-7)", "int -7"},
    {"-((7))", "int -7"},
    {"((-7))", "int -7"},
    {"( - ( 7 ) )", "int -7"},
    {"+5", "int 5"},
    {"+ 5", "int 5"},
    {"-0", "int 0"},
    {"-00", "int 0"},
    {"-0x10", "int -16"},
    {"-0.0", "float -0"},
    {"+0.0", "float 0"},
    {"-.5", "float -0.5"},
    {"-2j", "complex(-0, -2)"},
    {"+2j", "complex(0, 2)"},
    {"--7", ""},
    {"- -7", ""},
    {"+-5", ""},
    {"-+5", ""},
    {"-(-5)", ""},
    {"-True", ""},
    {"-False", ""},
    {"-None", ""},
    {"-...", ""},
    {"-'a'", ""},
    {"-(1,)", ""},
    {"-[1]", ""},
    {"~1", ""},
    {"not 1", ""},
    {"1-", ""},
    {"-", ""},
};

TEST(ConvertField, Signs) { check_cases(sign_cases); }

// Spelling is exact in letter case and spacing: true and ". . ." are refused. The word inf is
// refused too, even though dump prints it for a float that overflows.
constexpr literal_case keyword_cases[] = {
    {"True", "bool True"},   {"False", "bool False"}, {"None", "None"},  {"...", "Ellipsis"},
    {"(True)", "bool True"}, {"( None )", "None"},    {"true", ""},      {"TRUE", ""},
    {"none", ""},            {"NULL", ""},            {"inf", ""},       {"nan", ""},
    {"abc", ""},             {"Ellipsis", ""},        {". . .", ""},     {"..", ""},
    {"....", ""},            {"if", ""},              {"lambda", ""},    {"True False", ""},
};

TEST(ConvertField, Keywords) { check_cases(keyword_cases); }

// Each text starts with something that is a literal on its own, such as the 1 of "1 2". The reader
// must therefore judge the whole text and not stop after a valid beginning.
constexpr literal_case operator_cases[] = {
    {"1+2", ""},  {"10/20", ""},  {"2*3", ""},   {"1-2-3", ""}, {"5%", ""}, {"2**3", ""},
    {"1 < 2", ""}, {"1 if 2 else 3", ""}, {"1 and 2", ""}, {"1;", ""},  {"1 2", ""},
    {"(1)(2)", ""}, {"1 .real", ""},
};

TEST(ConvertField, OperatorsAreNoLiterals) { check_cases(operator_cases); }

// The decimal digits of `digits` in `base`, by schoolbook multiplication on a
// decimal string: slow and plainly right.
std::string naive_decimal(const std::string& digits, int base) {
  // Holds the value of the digits read so far. Each further digit multiplies it by the base and
  // adds the digit: for "1f" in base 16 it goes from 1 to 1 * 16 + 15 = 31.
  std::string dec = "0";  // most significant first
  for (char c : digits) {
    // The new digit enters as the first carry. Setting bit 0x20 folds capitals, so 'F' and 'f'
    // both give 15. Underscores are not skipped: '_' would count as a digit of value 40, so
    // callers must remove them first.
    int carry = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    for (auto it = dec.rbegin(); it != dec.rend(); ++it) {
      // At most 9 * 16 + 15 = 159 in base 16, so the carry handed to the next digit never exceeds
      // 15.
      const int v = (*it - '0') * base + carry;
      *it = static_cast<char>('0' + v % 10);
      carry = v / 10;
    }
    // The carry left over can have two digits, and inserting at the front puts the lower one in
    // first. For 159 the loop above leaves 9 and carry 15; then 5 and 1 go in front, giving "159".
    while (carry > 0) {
      dec.insert(dec.begin(), static_cast<char>('0' + carry % 10));
      carry /= 10;
    }
  }
  // A value of zero has no nonzero digit. It needs its own answer because substr throws when its
  // start is npos.
  const auto first = dec.find_first_not_of('0');
  return first == std::string::npos ? "0" : dec.substr(first);
}

TEST(IntegerDigits, MatchesSchoolbookInEveryBase) {
  // A fixed seed gives the same digits on every run, so a failure can be repeated.
  std::uint32_t state = 12345;
  auto next = [&state] {
    // The lowest bits of this generator repeat after very few steps, and the bases are powers of
    // two, so % base would see only those bits. The shift drops the lowest eight.
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  const std::string alphabet = "0123456789abcdef";
  for (int base : {2, 8, 16}) {
    // The lengths lie on both sides of 64 bits in each base: 16 hex digits and 64 binary digits
    // fill it exactly, while 21 octal digits make 63 bits and 22 make 66.
    for (int length : {1, 15, 16, 17, 21, 22, 64, 65, 200, 2000}) {
      std::string digits;
      for (int i = 0; i < length; ++i) digits += alphabet[next() % base];
      // A nonzero first digit makes the length the number of digits that count. In base 2 the
      // remainder is taken by 1, so the digit is '1'.
      digits[0] = alphabet[1 + next() % (base - 1)];
      SCOPED_TRACE(testing::Message() << "base " << base << ": " << digits);
      EXPECT_EQ(literal::integer_digits(digits, base), naive_decimal(digits, base));
    }
  }
  // All ones, where every division leaves the largest remainders.
  EXPECT_EQ(literal::integer_digits(std::string(2000, 'f'), 16),
            naive_decimal(std::string(2000, 'f'), 16));
}

// Values that fill a machine word exactly, and those one bit beyond it,
// with the leading zeros and underscores that do not count.
FALSE_RESTRICT_BEGIN  // "1" + std::string(64, '0')
TEST(IntegerDigits, AtTheEdgeOfSixtyFourBits) {
  // In base 8, a 1 followed by 21 sevens is 1 + 21 * 3 = 64 one bits; with 3 in front it is 65.
  const struct {
    std::string digits;
    int base;
  } cases[] = {
      {"ffffffffffffffff", 16},          {"ffff_ffff_ffff_ffff", 16},
      {"0000ffffffffffffffff", 16},      {"10000000000000000", 16},
      {"1_0000_0000_0000_0000", 16},     {"1ffffffffffffffff", 16},
      {"8000000000000000", 16},          {"0_0", 16},
      {"1777777777777777777777", 8},     {"2000000000000000000000", 8},
      {"0001777777777777777777777", 8},  {"3777777777777777777777", 8},
      {std::string(64, '1'), 2},         {"1" + std::string(64, '0'), 2},
      {"000" + std::string(64, '1'), 2}, {"1_" + std::string(63, '0'), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "base " << c.base << ": " << c.digits);
    // integer_digits gets the text with its underscores, but naive_decimal would take them for
    // digits, so it gets a copy without them.
    std::string plain;
    for (char ch : c.digits)
      if (ch != '_') plain += ch;
    EXPECT_EQ(literal::integer_digits(c.digits, c.base), naive_decimal(plain, c.base));
  }
  // These two answers are written out, so they hold the conversion to known values without relying
  // on naive_decimal.
  EXPECT_EQ(literal::integer_digits("ffffffffffffffff", 16), "18446744073709551615");
  EXPECT_EQ(literal::integer_digits("10000000000000000", 16), "18446744073709551616");
}
FALSE_RESTRICT_END

TEST(HexDigits, SameValueInLowerCaseHex) {
  // Octal digits carry three bits and hex digits four, so the bits must be regrouped from the
  // right: 777 is nine ones, which split into 1 1111 1111 and give 1ff. Zero keeps a single digit
  // however many were written.
  const struct {
    std::string_view digits;
    int base;
    std::string_view hex;
  } cases[] = {
      {"0", 2, "0"},        {"0000", 2, "0"},     {"0001", 2, "1"},   {"1111_0000", 2, "f0"},
      {"10000", 2, "10"},   {"777", 8, "1ff"},    {"1_0", 8, "8"},    {"0_0", 8, "0"},
      {"00", 16, "0"},      {"ABCdef", 16, "abcdef"}, {"0_0_1F", 16, "1f"},
      {"1777777777777777777777", 8, "ffffffffffffffff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.digits);
    EXPECT_EQ(literal::hex_digits(c.digits, c.base), c.hex);
  }
  std::uint32_t state = 777;
  const std::string alphabet = "0123456789abcdef";
  for (int base : {2, 8, 16}) {
    for (int length : {1, 3, 4, 5, 64, 65, 301}) {
      std::string digits;
      for (int i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        // Unlike the schoolbook test, this one leaves the first digit free to be zero, so leading
        // zeros occur and the check on hex[0] has something to catch.
        digits += alphabet[(state >> 8) % base];
      }
      SCOPED_TRACE(testing::Message() << "base " << base << ": " << digits);
      const std::string hex = literal::hex_digits(digits, base);
      EXPECT_TRUE(hex == "0" || hex[0] != '0') << hex;
      // The hex form is turned into decimal and compared with the decimal form of the original
      // digits. This leans on integer_digits, which the tests above check separately.
      EXPECT_EQ(literal::integer_digits(hex, 16), naive_decimal(digits, base));
    }
  }
}

// The bound that lets a huge literal be refused without its decimal form:
// never above the true length, and close below it.
TEST(MinDecimalLength, BoundsTheLengthOfEveryBitLength) {
  const auto check = [](std::uint64_t bits) {
    SCOPED_TRACE(bits);
    // 2^(bits-1), the least value of that many bits, and 2^bits - 1, the largest.
    std::string least, largest;
    // The lone set bit falls in the first hex digit, and each later digit is four zero bits. For 6
    // bits, 5 is 4 + 1, so the digit is 2 with one zero after it: 0x20 is 32, or 2^5.
    least += "1248"[(bits - 1) % 4];
    least.append((bits - 1) / 4, '0');
    // The bits beyond whole hex digits form a smaller first digit: 6 bits give 3 and then f, which
    // is 63. With a multiple of four there is none, and the index would wrap below zero.
    if (bits % 4 != 0) largest += "137"[bits % 4 - 1];
    largest.append(bits / 4, 'f');
    EXPECT_EQ(literal::hex_bit_length(least), bits);
    EXPECT_EQ(literal::hex_bit_length(largest), bits);
    const std::uint64_t bound = literal::min_decimal_length(bits);
    // All values of one bit length lie between least and largest, so testing the two ends covers
    // them. With 4 bits these are 8 and 15, one and two decimal digits long, so the bound may be
    // at most 1.
    EXPECT_LE(bound, literal::integer_digits(least, 16).size());
    EXPECT_LE(literal::integer_digits(largest, 16).size(), bound + 2);
  };
  // Starts at 1 because bits - 1 is unsigned and would wrap for 0. Zero is checked by itself
  // below: it has no bits, yet still one decimal digit.
  for (std::uint64_t bits = 1; bits <= 2000; ++bits) check(bits);
  // Around the longest text a cell holds, where the bound decides.
  for (std::uint64_t bits = 108830; bits <= 108870; bits += 7) check(bits);
  EXPECT_EQ(literal::hex_bit_length("0"), 0u);
  EXPECT_EQ(literal::min_decimal_length(0), 1u);
}

TEST(ConvertField, HexIntegersKeepTheirDigitsUntilNeeded) {
  // A 1 MiB literal converts in linear time; its decimal form is made only
  // when something asks for it.
  const std::string huge = "0x" + std::string(1 << 20, 'F');
  // The sign and the parentheses must not cost the kept digits: each form yields the same
  // lower-case hex without its prefix, and the sign is held apart in negative.
  for (const std::string& text : {huge, "-" + huge, "(" + huge + ")"}) {
    const auto v = literal::convert_field(text);
    ASSERT_TRUE(v.has_value());
    const auto& i = std::get<literal::integer_value>(v->v);
    EXPECT_EQ(i.digits, std::string(1 << 20, 'f'));
    EXPECT_EQ(i.negative, text[0] == '-');
  }
  // As the real part of a complex sum it is infinite, like any integer
  // beyond the doubles.
  const auto sum = literal::convert_field(huge + "+1j");
  ASSERT_TRUE(sum.has_value());
  EXPECT_EQ(literal::dump(*sum), "complex(inf, 1)");
  const auto limit = literal::convert_field("0x" + std::string(256, 'f') + "+0j");
  ASSERT_TRUE(limit.has_value());
  EXPECT_EQ(literal::dump(*limit), "complex(inf, 0)");  // 2^1024 - 1 rounds up to 2^1024
  // 255 hex digits are 1020 bits, so 2^1020 - 1 rounds to 2^1020, which is well inside the range
  // of a double. The minus belongs to the imaginary part, hence -1.
  const auto below = literal::convert_field("0x" + std::string(255, 'f') + "-1j");
  ASSERT_TRUE(below.has_value());
  EXPECT_EQ(literal::dump(*below), "complex(1.1235582092889474e+307, -1)");
}

}  // namespace
