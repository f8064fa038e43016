#include "config/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_keys.h"
#include "config/failure.h"

namespace vantorel {
namespace {

struct TextCase {
  Real value;
  const char* text;
};

// At most 16 significant digits are written, without trailing zeros or a zero before the point.
// Values below 0.1, and from about 1E16 up, take an exponent with a sign and three digits. The
// float nearest 0.1 is 0.100000001490116119..., so sixteen digits give .1000000014901161.
TEST(NumberTextTest, WritesTheFileForm) {
  const TextCase cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {12.0f, "12"},
      {-3.0f, "-3"},
      {1234567.0f, "1234567"},
      {123456789.0f, "123456792"},
      {0.5f, ".5"},
      {-0.75f, "-.75"},
      {2.5f, "2.5"},
      {0.1f, ".1000000014901161"},
      {3.2f, "3.200000047683716"},
      {0.0625f, "6.25E-002"},
      {0.05f, "5.000000074505806E-002"},
      {0.000012f, "1.200000042445026E-005"},
      {1e20f, "1.000000020040877E+020"},
      // The edges of fixed notation: 0.1 and 1E16 (both rounded to the nearest Real).
      {0.099999994f, "9.999999403953552E-002"},
      {1e15f, "999999986991104"},
      {1e16f, "1.000000027256422E+016"},
      {9999999198822400.0f, "9999999198822400"},
      {-1e16f, "-1.000000027256422E+016"},
      // The largest and the smallest Reals.
      {std::numeric_limits<Real>::max(), "3.402823466385289E+038"},
      {std::numeric_limits<Real>::min(), "1.175494350822288E-038"},
      {std::numeric_limits<Real>::denorm_min(), "1.401298464324817E-045"},
      // A half in the 17th digit goes to the even digit: 2^-24 = 5.9604644775390625E-8.
      {0x1p-24f, "5.960464477539062E-008"},
      {0x3p-24f, "1.788139343261719E-007"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text) << "value " << c.value;
  }
}

// The number syntax, one scanner: how many characters the number at the start of a text takes,
// the value the file's reader reads, whether a digit is not 0, and whether the reader refuses
// the number (and reads 0).
struct ScanCase {
  const char* text;
  std::size_t length;
  double value;
  bool nonZero;
  bool outOfRange;
};

constexpr bool yes = true;
constexpr bool no = false;
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(ScanNumberTest, ReadsTheNumberSyntax) {
  const ScanCase cases[] = {
      // {text, length, value, non-zero, out of range}
      {"12", 2, 12, yes, no},
      {"12abc", 2, 12, yes, no},
      {"12.5 dB", 4, 12.5, yes, no},
      {"450abc", 3, 450, yes, no},
      {"-3", 2, -3, yes, no},
      {"+4", 2, 4, yes, no},
      {"+7.", 3, 7, yes, no},
      {".5", 2, 0.5, yes, no},
      {"5.", 2, 5, yes, no},
      {"-.75", 4, -0.75, yes, no},
      {"0", 1, 0, no, no},
      {"-0", 2, 0, no, no},
      {"-0.000E5", 8, 0, no, no},
      {"1E3", 3, 1000, yes, no},
      {"1e3", 3, 1000, yes, no},
      {"1D3", 3, 1000, yes, no},
      {"1d3", 3, 1000, yes, no},
      {"1E+3", 4, 1000, yes, no},
      {"25E-1", 5, 2.5, yes, no},
      {"1e-2", 4, 0.01, yes, no},
      {"1.5E-002", 8, 0.015, yes, no},
      {"1E2x", 3, 100, yes, no},
      {"1,2", 1, 1, yes, no},
      {"12,5", 2, 12, yes, no},
      {"1 2", 1, 1, yes, no},
      {"12.5x", 4, 12.5, yes, no},
      // No number at all.
      {"", 0, 0, no, no},
      {"-", 0, 0, no, no},
      {"+", 0, 0, no, no},
      {".", 0, 0, no, no},
      {"-.", 0, 0, no, no},
      {"abc", 0, 0, no, no},
      {"N/A", 0, 0, no, no},
      {" 12", 0, 0, no, no},  // the field reader and the typed-answer reading drop blanks first
      {"\t450", 0, 0, no, no},
      {"E5", 0, 0, no, no},
      // An exponent letter without digits is not part of the number, and makes the text read as 0.
      {"1E", 1, 0, yes, no},
      {"12E", 2, 0, yes, no},
      {"12.5dB", 4, 0, yes, no},
      {"1.5dB", 3, 0, yes, no},
      {"1E+", 1, 0, yes, no},
      {"1E-x", 1, 0, yes, no},
      {"-2.5e+x", 4, 0, yes, no},
      {"1DD", 1, 0, yes, no},
      {"0E", 1, 0, no, no},
      // 18 mantissa digits are read, 19 are not; leading and trailing zeros count.
      {"123456789012345678", 18, 123456789012345678.0, yes, no},
      {"1234567890123456789", 19, 0, yes, yes},
      {"1234567890123456789x", 19, 0, yes, yes},
      {"1234567890123456789E", 19, 0, yes, yes},
      {"0000000000000000001", 19, 0, yes, yes},
      {"0000000000000000000", 19, 0, no, yes},
      {"1.000000000000000000", 20, 0, yes, yes},
      {"00000000000000000.1", 19, 0.1, yes, no},
      // The exponent limits: the power of ten of the digits taken as a whole number.
      {"1E306", 5, 1e306, yes, no},
      {"1E307", 5, 0, yes, yes},
      {"10E306", 6, 1e307, yes, no},
      {"1.5E307", 7, 1.5e307, yes, no},
      {"1.5E308", 7, 0, yes, yes},
      {"1E-306", 6, 1e-306, yes, no},
      {"1E-307", 6, 0, yes, yes},
      {"10E-307", 7, 0, yes, yes},
      {".1E-305", 7, 1e-306, yes, no},
      {"1E324", 5, 0, yes, yes},
      {"1E325", 5, 0, yes, yes},
      {"1E-325", 6, 0, yes, yes},
      {"1E99999999999", 13, 0, yes, yes},
      {"1E00000000000000000003", 22, 1000, yes, no},
      {"0E-324", 6, 0, no, yes},
      {"0E400", 5, 0, no, yes},
      {"3.4028234E38", 12, 3.4028234E38, yes, no},
      {"1E-45", 5, 1E-45, yes, no},
      // Within the reader's limits but beyond the largest double.
      {"999999999999999999E306", 22, infinity, yes, no},
      {"-999999999999999999E306", 23, -infinity, yes, no},
      // The & forms.
      {"&H1F", 4, 31, yes, no},
      {"&h1f", 4, 31, yes, no},
      {"&HFFFF", 6, -1, yes, no},
      {"&H8000", 6, -32768, yes, no},
      {"&H7FFF", 6, 32767, yes, no},
      {"&H10000", 7, 0, yes, yes},
      {"&H00000", 7, 0, no, no},
      {"&H0000F", 7, 15, yes, no},
      {"&H1G", 3, 1, yes, no},
      {"&HG", 0, 0, no, no},
      {"&H", 0, 0, no, no},
      {"&B101", 5, 5, yes, no},
      {"&B102", 4, 2, yes, no},
      {"&B2", 0, 0, no, no},
      {"&B1111111111111111", 18, -1, yes, no},
      {"&B11111111111111111", 19, 0, yes, yes},
      {"&O17", 4, 15, yes, no},
      {"&Q17", 4, 15, yes, no},
      {"&17", 3, 15, yes, no},
      {"&177777", 7, -1, yes, no},
      {"&200000", 7, 0, yes, yes},
      {"&8", 0, 0, no, no},
      {"&9", 0, 0, no, no},
      {"&", 0, 0, no, no},
      {"&Z7", 0, 0, no, no},
      {"-&H1", 0, 0, no, no},
  };
  for (const auto& c : cases) {
    const NumberScan scan = ScanNumber(c.text);
    EXPECT_EQ(scan.length, c.length) << "text \"" << c.text << '"';
    EXPECT_EQ(scan.value, c.value) << "text \"" << c.text << '"';
    EXPECT_EQ(scan.nonZero, c.nonZero) << "text \"" << c.text << '"';
    EXPECT_EQ(scan.outOfRange, c.outOfRange) << "text \"" << c.text << '"';
    EXPECT_EQ(ParseNumber(c.text), c.value) << "text \"" << c.text << '"';
  }
}

TEST(ParseNumberTest, ZeroHasNoSign) {
  // The table cannot show this, since -0.0 compares equal to 0.0; signbit tells them apart.
  EXPECT_FALSE(std::signbit(ParseNumber("-0")));
  EXPECT_FALSE(std::signbit(ParseNumber("-0.000E5")));
  EXPECT_FALSE(std::signbit(ParseNumber("-abc")));
}

TEST(ParseNumberTest, BeyondTheDoubleRangeIsInfinite) {
  // Eighteen digits and the exponent 306 are each within their limits, so the text is accepted,
  // but the value, about 1E324, is beyond a double.
  EXPECT_EQ(ParseNumber("999999999999999999E306"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(ParseNumber("-999999999999999999E306"), -std::numeric_limits<double>::infinity());
}

TEST(StoreRealTest, RoundsToTheNearestReal) {
  EXPECT_EQ(StoreReal(0.1, 1), 0.1f);
  EXPECT_EQ(StoreReal(-2.5, 1), -2.5f);
  EXPECT_EQ(StoreReal(1e-50, 1), 0.0f);
  // Underflow goes to zero without an error, and the sign is dropped with it.
  EXPECT_FALSE(std::signbit(StoreReal(-1e-50, 1)));
  EXPECT_EQ(StoreReal(0x1p-149, 1), std::numeric_limits<Real>::denorm_min());
  EXPECT_EQ(StoreReal(0x1.fffffep127, 1), std::numeric_limits<Real>::max());
  // Just below the halfway point to 2^128 still rounds down to the largest Real.
  EXPECT_EQ(StoreReal(std::nextafter(0x1.ffffffp127, 0.0), 1), std::numeric_limits<Real>::max());
  EXPECT_EQ(StoreReal(-std::nextafter(0x1.ffffffp127, 0.0), 1), -std::numeric_limits<Real>::max());
}

// Decimals a hair off the point halfway between two Reals go to the nearer one, although their
// nearest double lies exactly on that point.
TEST(StoreRealTest, RoundsOnceFromTheDecimal) {
  const struct {
    const char* text;
    Real stored;
  } cases[] = {
      {"1.00000005960464478", 0x1.000002p0f},
      {"1.00000005960464477", 1.0f},
      {"-1.00000005960464478", -0x1.000002p0f},
      {"1.00000017881393433", 0x1.000004p0f},  // halfway point 1 + 3 * 2^-24, even above
      {"1.00000017881393432", 0x1.000002p0f},
      {".1000000014901161", 0.1f},
      {"3.4028235677973366E+38", std::numeric_limits<Real>::max()},
      // Whole numbers on and beside a halfway point: 2^24 + 1 and 2^25 + 2 go to the even Real.
      {"16777217", 0x1p24f},
      {"16777219", 16777220.0f},
      {"33554434", 0x1p25f},
      {"33554434.000000001", 33554436.0f},
      {"33554433.9999999999", 0x1p25f},
      // Halfway between 0 and the smallest Real, 2^-150 = 7.00649232162408535461...E-46.
      {"700649232162408535E-63", 0.0f},
      {"700649232162408536E-63", std::numeric_limits<Real>::denorm_min()},
      // Halfway between the two smallest Reals, 3 * 2^-150 = 2.10194769648722560638...E-45.
      {"210194769648722560E-62", std::numeric_limits<Real>::denorm_min()},
      {"210194769648722561E-62", 0x1p-148f},
      // Halfway at a power of two, where the step below is half the step above: 1 - 2^-25.
      {"999999970197677613E-18", 1.0f},
      {"999999970197677612E-18", 0x1.fffffep-1f},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreReal(ParseNumber(c.text), 1), c.stored) << c.text;
  // Halfway to 2^128, 3.40282356779733661637539395458142568448E38, a Real overflows; a decimal
  // just below that point does not.
  EXPECT_THROW(StoreReal(ParseNumber("340282356779733662E21"), 1), Failure);
  EXPECT_EQ(StoreReal(ParseNumber("340282356779733661E21"), 1), std::numeric_limits<Real>::max());
}

// The texts a hair below and above the point halfway between two neighbouring Reals, and the
// nearest 17-digit text to it, each stored as strtof rounds it once (infinity: overflow): a
// sample of Reals, every power of two and its neighbours, the smallest and the largest.
TEST(StoreRealTest, TextsNearEveryHalfwayPointRoundOnce) {
  std::vector<std::uint32_t> patterns = {0, 1, 2, 0x007FFFFF, 0x7F7FFFFE, 0x7F7FFFFF};
  for (std::uint32_t power = 0x00800000; power < 0x7F800000; power += 0x00800000) {
    patterns.insert(patterns.end(), {power - 1, power, power + 1});
  }
  std::mt19937 random(20261221);
  std::uniform_int_distribution<std::uint32_t> bits(0, 0x7F7FFFFF);
  for (int i = 0; i < 20000; ++i) patterns.push_back(bits(random));
  for (const std::uint32_t pattern : patterns) {
    const double lower = std::bit_cast<Real>(pattern);
    const double halfway = pattern == 0x7F7FFFFF
                               ? 0x1.ffffffp127
                               : (lower + double{std::bit_cast<Real>(pattern + 1)}) / 2;
    // The exact decimal of the halfway point (the C library prints it whole), cut to 18 digits
    // as a whole number with its power of ten; and one unit more in its last digit.
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.120e", halfway);
    const std::string digits = exact[0] + std::string(exact + 2, 17);
    const int power = std::atoi(std::strchr(exact, 'e') + 1) - 17;
    char nearest[40];
    std::snprintf(nearest, sizeof nearest, "%.16e", halfway);
    const std::string texts[] = {
        digits + "E" + std::to_string(power),
        std::to_string(std::stoull(digits) + 1) + "E" + std::to_string(power), nearest};
    for (const std::string& text : texts) {
      if (ScanNumber(text).outOfRange) continue;  // one unit more than 18 nines: 19 digits
      const float expected = std::strtof(text.c_str(), nullptr);
      const double read = ParseNumber(text);
      if (std::isinf(expected)) {
        EXPECT_THROW(StoreReal(read, 0), Failure) << text;
      } else {
        ASSERT_EQ(StoreReal(read, 0), expected) << text << " near " << exact;
      }
    }
  }
}

// Beyond the largest Real (halfway to 2^128 and above) a text is overflow, however its exponent
// is written; below half the smallest it is 0.
TEST(StoreRealTest, TextsAtTheEndsOfTheRange) {
  for (const char* text : {"1E39", "-1E39", "1D39", "3.40282357E38", "1E00000000000000000039",
                           "340282356779733662E21", "999999999999999999E306"}) {
    EXPECT_THROW(StoreReal(ParseNumber(text), 0), Failure) << text;
  }
  const struct {
    const char* text;
    Real stored;
  } cases[] = {
      {"1E38", 1e38f},
      {"1E00000000000000000038", 1e38f},
      {"1E+000000000000000038", 1e38f},
      {"3.4028235E38", std::numeric_limits<Real>::max()},
      {"-3.4028235677E38", -std::numeric_limits<Real>::max()},
      {"1.17549435E-38", std::numeric_limits<Real>::min()},
      {"1E-45", std::numeric_limits<Real>::denorm_min()},
      {"1E-0000000000000000045", std::numeric_limits<Real>::denorm_min()},
      {"1.4E-45", std::numeric_limits<Real>::denorm_min()},
      {"7.1E-46", std::numeric_limits<Real>::denorm_min()},
      {"7E-46", 0.0f},
      {"1E-46", 0.0f},
      {"-1E-46", 0.0f},
      {"1E-306", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(StoreReal(ParseNumber(c.text), 0), c.stored) << c.text;
}

TEST(StoreRealTest, TooLargeForARealIsOverflow) {
  // Exactly halfway between the largest Real and 2^128: the tie goes to the even neighbour, which
  // is 2^128, so it overflows.
  const double tooLarge[] = {0x1.ffffffp127,
                             -0x1.ffffffp127,
                             1e39,
                             -1e39,
                             1e300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
  for (double value : tooLarge) {
    try {
      StoreReal(value, 1234);
      ADD_FAILURE() << "no failure for " << value;
    } catch (const Failure& failure) {
      // Comparing the whole Failure also checks that the location 1234 arrives unchanged.
      EXPECT_EQ(failure, (Failure{FailureCode::overflow, 1234})) << value;
    }
  }
}

TEST(NumberDigitsTest, GivesTheDigitsThatNumberTextWrites) {
  const std::optional<NumberDigits> digits = NumberDigitsOf(-550.0f);
  ASSERT_TRUE(digits);
  EXPECT_TRUE(digits->negative);
  EXPECT_EQ(std::string_view(digits->digits.data(), 16), "5500000000000000");
  EXPECT_EQ(digits->count, 2);
  EXPECT_EQ(digits->exponent, 2);
  EXPECT_EQ(NumberText(*digits), "-550");
  const std::optional<NumberDigits> small = NumberDigitsOf(0.05f);
  ASSERT_TRUE(small);
  EXPECT_EQ(std::string_view(small->digits.data(), 16), "5000000074505806");
  EXPECT_EQ(small->count, 16);
  EXPECT_EQ(small->exponent, -2);
  for (const Real zero : {0.0f, -0.0f}) {
    const std::optional<NumberDigits> none = NumberDigitsOf(zero);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->negative);
    EXPECT_EQ(none->count, 0);
    EXPECT_EQ(NumberText(*none), "0");
  }
  EXPECT_FALSE(NumberDigitsOf(std::numeric_limits<Real>::infinity()));
  EXPECT_FALSE(NumberDigitsOf(std::numeric_limits<Real>::quiet_NaN()));
  EXPECT_EQ(NumberText(std::numeric_limits<Real>::infinity()), "inf");
  EXPECT_EQ(NumberText(-std::numeric_limits<Real>::infinity()), "-inf");
  EXPECT_EQ(NumberText(std::numeric_limits<Real>::quiet_NaN()), "nan");
}

// Text and reading agree: every Real comes back bit for bit (a negative zero as zero).
TEST(NumberTextTest, EveryRealReadsBack) {
  const auto roundTrip = [](Real value) { return StoreReal(ParseNumber(NumberText(value)), 0); };
  // The fixed seed repeats the same patterns on each run, so a failure can be reproduced.
  std::mt19937 random(20261220);
  std::uniform_int_distribution<std::uint32_t> bits;
  std::vector<std::uint32_t> patterns = {0x00000001, 0x00000002, 0x007FFFFF, 0x00800000,
                                         0x7F7FFFFF, 0x7F7FFFFE, 0x3DCCCCCD, 0x3F800000};
  for (std::uint32_t i = 0; i < 300000; ++i) patterns.push_back(bits(random));
  // Starts at 1 because a zero pattern would fail below: with the sign bit set it is -0.0, which
  // reads back as plain zero. That case has its own check after the loop.
  for (std::uint32_t i = 1; i < 5000; ++i) {
    patterns.push_back(i);               // subnormals
    patterns.push_back(0x7F7FFFFF - i);  // the largest values
  }
  for (std::uint32_t pattern : patterns) {
    for (std::uint32_t sign : {0u, 0x80000000u}) {
      const Real value = std::bit_cast<Real>(pattern | sign);
      // Random patterns include infinities and NaNs, which have no number text to read back.
      if (!std::isfinite(value)) continue;
      // Compares bits, not values, and stops at the first mismatch instead of reporting thousands.
      ASSERT_EQ(std::bit_cast<std::uint32_t>(roundTrip(value)), pattern | sign)
          << NumberText(value);
    }
  }
  EXPECT_EQ(std::bit_cast<std::uint32_t>(roundTrip(-0.0f)), 0u);
}

// The shortest text of --get and JSON: the fewest significant digits that read back, in fixed
// notation where that is not longer than d.dddE+XX (E, a sign, at least two exponent digits).
TEST(ShortestNumberTextTest, WritesTheScriptForm) {
  const TextCase cases[] = {
      {0.0f, "0"},
      {-0.0f, "0"},
      {100.0f, "100"},
      {10000.0f, "10000"},  // as long as 1E+04
      {100000.0f, "1E+05"},
      {1e10f, "1E+10"},
      {123456790.0f, "123456790"},
      {99999999.0f, "1E+08"},  // the Real is 10^8
      {9999999.0f, "9999999"},
      {1234567.8f, "1234567.8"},
      {0.001f, "0.001"},  // as long as 1E-03
      {0.0001f, "1E-04"},
      {0.000123f, "0.000123"},
      {-1.5e-5f, "-1.5E-05"},
      {std::numeric_limits<Real>::max(), "3.4028235E+38"},
      {-std::numeric_limits<Real>::max(), "-3.4028235E+38"},
      {std::numeric_limits<Real>::min(), "1.1754944E-38"},
      {std::numeric_limits<Real>::denorm_min(), "1E-45"},
      // Powers of two whose nearest 8-digit text lies beyond the half step below them (which is
      // half the step above): one a little farther above them, of as few digits, reads back.
      {0x1p-96f, "1.2621775E-29"},
      {-0x1p-96f, "-1.2621775E-29"},
      {0x1p87f, "1.5474251E+26"},
      {-0x1p87f, "-1.5474251E+26"},
      {0x1p90f, "1.2379401E+27"},
      {-0x1p90f, "-1.2379401E+27"},
  };
  for (const auto& c : cases) EXPECT_EQ(ShortestNumberText(c.value), c.text) << c.text;
  // The 9-digit texts of those powers of two read back to them too, and to nothing else.
  for (const char* text : {"1.26217745E-29", "1.54742505E+26", "1.23794004E+27"}) {
    EXPECT_EQ(StoreReal(ParseNumber(text), 0), std::strtof(text, nullptr)) << text;
  }
  EXPECT_EQ(StoreReal(ParseNumber("1.26217745E-29"), 0), 0x1p-96f);
  EXPECT_EQ(StoreReal(ParseNumber("1.54742505E+26"), 0), 0x1p87f);
  EXPECT_EQ(StoreReal(ParseNumber("1.23794004E+27"), 0), 0x1p90f);
}

// The Real a script's text reads as, nothing where the text is refused.
std::optional<Real> ScriptReading(const std::string& text) {
  return ReadScriptNumber(text).value;
}

// Each shortest text reads back to its Real, and no text of one significant digit fewer does:
// neither the exact decimal of the Real cut to that many digits, nor that one unit more (those
// are the nearest such texts below and above it, and what reads back to a Real is one interval).
// A sample of Reals, and every power of two and its neighbours, where the step changes.
TEST(ShortestNumberTextTest, IsTheShortestTextThatReadsBack) {
  std::vector<std::uint32_t> patterns = {1, 2, 0x007FFFFF, 0x7F7FFFFF};
  for (std::uint32_t power = 0x00800000; power < 0x7F800000; power += 0x00800000) {
    patterns.insert(patterns.end(), {power - 1, power, power + 1});
  }
  std::mt19937 random(20261222);
  std::uniform_int_distribution<std::uint32_t> bits(1, 0x7F7FFFFF);
  for (int i = 0; i < 200000; ++i) patterns.push_back(bits(random));
  for (const std::uint32_t pattern : patterns) {
    for (const std::uint32_t sign : {0u, 0x80000000u}) {
      const Real value = std::bit_cast<Real>(pattern | sign);
      const std::string text = ShortestNumberText(value);
      ASSERT_EQ(ScriptReading(text), value) << text;
      // Its significant digits: those before the exponent, without the sign, the point and the
      // zeros before the first and after the last that is not 0.
      std::string digits;
      for (const char c : text.substr(0, text.find('E'))) {
        if (c >= '0' && c <= '9') digits += c;
      }
      digits.erase(0, digits.find_first_not_of('0'));
      digits.erase(digits.find_last_not_of('0') + 1);
      const std::size_t fewer = digits.size() - 1;
      if (fewer == 0) continue;
      char exact[160];
      std::snprintf(exact, sizeof exact, "%.120e", std::fabs(double{value}));
      const std::string cut = exact[0] + std::string(exact + 2, fewer - 1);
      const std::string power = "E" + std::to_string(std::atoi(std::strchr(exact, 'e') + 1) -
                                                     static_cast<int>(fewer) + 1);
      const std::string signText = sign != 0 ? "-" : "";
      for (const std::string& shorter :
           {signText + cut + power, signText + std::to_string(std::stoull(cut) + 1) + power}) {
        ASSERT_NE(ScriptReading(shorter), value) << shorter << " is shorter than " << text;
      }
    }
  }
}

TEST(FailureCodeTest, FromErrno) {
  const std::pair<int, FailureCode> cases[] = {
      {ENOENT, FailureCode::fileNotFound},
      {EACCES, FailureCode::pathFileAccessError},
      {EPERM, FailureCode::pathFileAccessError},
      {EMFILE, FailureCode::tooManyFiles},
      {ENFILE, FailureCode::tooManyFiles},
      {EROFS, FailureCode::diskWriteProtected},
      {ENOSPC, FailureCode::diskFull},
      {EDQUOT, FailureCode::diskFull},
      {EFBIG, FailureCode::diskFull},
      {EIO, FailureCode::deviceIoError},
      {EINVAL, FailureCode::fileError},
      {0, FailureCode::fileError},
  };
  for (const auto& [error, code] : cases) {
    EXPECT_EQ(FailureCodeFromErrno(error), code) << error;
    // The failure of a file operation keeps the system's error, which words it; its identity is
    // the code and the location alone.
    const Failure failure = FailureOfErrno(error, 2130);
    EXPECT_EQ(failure.systemError, error);
    EXPECT_EQ(failure, (Failure{code, 2130}));
    EXPECT_NE(failure, (Failure{code, 2140}));
  }
}

}  // namespace
}  // namespace vantorel
