// The delay after Esc that ESCDELAY sets, as both terminal forms read it.

#include "console/escape_delay.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace vantorel {
namespace {

using std::chrono::milliseconds;

TEST(EscapeDelay, AWholeNumberOfMillisecondsOrTwentyFive) {
  EXPECT_EQ(EscapeDelayOf(nullptr), milliseconds(25));
  EXPECT_EQ(EscapeDelayOf(""), milliseconds(25));
  EXPECT_EQ(EscapeDelayOf("0"), milliseconds(0));
  EXPECT_EQ(EscapeDelayOf("1"), milliseconds(1));
  EXPECT_EQ(EscapeDelayOf("100"), milliseconds(100));
  EXPECT_EQ(EscapeDelayOf("10000"), milliseconds(10000));
  // Anything else leaves the default.
  for (const char* setting : {"10001", "-1", "12ms", "1.5", "x", "99999999999999999999"}) {
    EXPECT_EQ(EscapeDelayOf(setting), milliseconds(25)) << setting;
  }
}

TEST(EscapeDelay, IsReadFromTheEnvironment) {
  ASSERT_EQ(setenv("ESCDELAY", "140", 1), 0);
  EXPECT_EQ(EscapeDelay(), milliseconds(140));
  ASSERT_EQ(setenv("ESCDELAY", "soon", 1), 0);
  EXPECT_EQ(EscapeDelay(), milliseconds(25));
  ASSERT_EQ(unsetenv("ESCDELAY"), 0);
  EXPECT_EQ(EscapeDelay(), milliseconds(25));
}

}  // namespace
}  // namespace vantorel
