#include "console/number_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "config/number_text.h"

namespace vantorel {
namespace {

struct FormatCase {
  Real value;
  std::string text;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.value << " -> [" << c.text << "]";
}

class FixedTextTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FixedTextTest, GivesTheValueFormat) {
  EXPECT_EQ(FixedText(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FixedTextTest,
    ::testing::Values(
        FormatCase{0.0f, " 0.00"}, FormatCase{-0.0f, " 0.00"}, FormatCase{3.0f, " 3.00"},
        FormatCase{0.5f, " 0.50"}, FormatCase{2.5f, " 2.50"}, FormatCase{12.345f, "12.35"},
        FormatCase{9.995f, " 9.99"},  // held as 9.99499988..., so it rounds down
        FormatCase{9.996f, "10.00"}, FormatCase{0.996f, " 1.00"},  // carry out of every digit
        FormatCase{40.0f, "40.00"}, FormatCase{-1.5f, "-1.50"}, FormatCase{-0.25f, "-0.25"},
        FormatCase{-0.001f, "-0.00"}, FormatCase{0.05f, " 0.05"}, FormatCase{0.0625f, " 0.06"},
        // Exponent forms: the point moves before the rounding.
        FormatCase{0.006f, " 0.01"}, FormatCase{0.005f, " 0.00"},  // 4.999999888241291E-003
        FormatCase{-10.0f, "%-10 "}, FormatCase{-12.5f, "%-12.5 "}, FormatCase{550.0f, "%550 "},
        FormatCase{99.995f, "%99.99500274658203 "}, FormatCase{123.456f, "%123.4560012817383 "},
        FormatCase{1e20f, "%1.000000020040877E+020 "},
        FormatCase{-9.996f, "%-9.996000289916992 "},  // rounds to -10.00, too wide
        // Below 1E-36 in magnitude a value counts as zero, without its sign.
        FormatCase{-5e-36f, "-0.00"}, FormatCase{-5e-37f, " 0.00"}, FormatCase{1e-40f, " 0.00"},
        FormatCase{std::numeric_limits<Real>::max(), "%3.402823466385289E+038 "}));

// A value that is no finite number cannot come from the file or a typed answer; it is still
// shown without harm, in the overflow form.
TEST(FixedTextTest, ValuesThatAreNoNumberTakeTheOverflowForm) {
  for (const Real value :
       {std::numeric_limits<Real>::infinity(), -std::numeric_limits<Real>::infinity(),
        std::numeric_limits<Real>::quiet_NaN()}) {
    EXPECT_EQ(FixedText(value), "%" + NumberText(value) + " ");
  }
}

class NumberItemTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(NumberItemTest, GivesTheFreeNumberFormat) {
  EXPECT_EQ(NumberItem(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Values, NumberItemTest,
                         ::testing::Values(FormatCase{3.0f, " 3 "}, FormatCase{-3.0f, "-3 "},
                                           FormatCase{2.5f, " 2.5 "}, FormatCase{0.5f, " .5 "},
                                           FormatCase{-0.75f, "-.75 "},
                                           FormatCase{0.1f, " .1000000014901161 "},
                                           FormatCase{0.05f, " 5.000000074505806E-002 "},
                                           FormatCase{0.0f, " 0 "}, FormatCase{-0.0f, " 0 "}));

}  // namespace
}  // namespace vantorel
