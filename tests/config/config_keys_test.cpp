// The key space: one key for every field of the table in file order, names that read back,
// the nearest key for a mistyped one, the shortest number text and the strict reading of a
// script's numbers and counts.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_keys.h"
#include "tests/config/config_test_support.h"

namespace vantorel {
namespace {

// One key for every field of the table, each list's entries numbered from 1 after its count,
// every list walked to its capacity.
TEST(ConfigKeysTest, OneKeyForEveryFieldInFileOrder) {
  std::vector<std::string> names;
  ForEachKey([&](const ConfigKey& key) { names.push_back(KeyName(key)); });
  // The 202 holds 22 keys outside the lists' entries, 10 dcs of 3 keys and 12 taps of 5 keys,
  // which leaves 90 for the entries of the other lists. A field added to an entry raises the total
  // by that list's capacity, not by one.
  ASSERT_EQ(names.size(), 202u);
  EXPECT_EQ(names.front(), "systemFile");
  // Index 10 is the eleventh key, so ten keys come before the first dcs entry. A key added or
  // moved ahead of it shifts this index.
  EXPECT_EQ(names[10], "dcs.1.value");
  EXPECT_EQ(names.back(), "stampLine");
  // Every name finds its own key again.
  ForEachKey([](const ConfigKey& key) {
    const KeyLookup lookup = FindKey(KeyName(key));
    // A failed ASSERT in a lambda returns from the lambda alone. It keeps the next line from
    // dereferencing an empty key, and the walk then goes on with the next key.
    ASSERT_TRUE(lookup.key) << KeyName(key);
    EXPECT_EQ(*lookup.key, key);
  });
}

TEST(ConfigKeysTest, KeysInUseFollowTheCounts) {
  // RecordOf stores counts through ReadScriptNumber, which accepts 2.5 and -1 where
  // ReadScriptCount would refuse them. That lets the test show how such counts are walked: entries
  // 1 and 2 lie within 2.5, and none lies within -1.
  const SystemConfig config =
      testing::RecordOf({"dcCount=2.5", "tapCount=12", "stationCount=-1"});  // dcs 1 and 2
  std::vector<std::string> names;
  ForEachKeyInUse(config, [&](const ConfigKey& key) { names.push_back(KeyName(key)); });
  // Two dcs entries of 3 keys and twelve taps of 5 make 22 + 6 + 60 = 88. The 22 do not depend on
  // any count.
  EXPECT_EQ(names.size(), 22u + 2 * 3 + 12 * 5);
  EXPECT_NE(std::find(names.begin(), names.end(), "dcs.2.loLoss"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "dcs.3.value"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "taps.12.loLoss2Port"), names.end());
  // FindKey knows nothing of the record, so it finds stations.1.name although the record has no
  // station. Whether the entry is in use is a separate question for InUse, and the count itself
  // stays in use even at -1.
  EXPECT_FALSE(InUse(config, *FindKey("stations.1.name").key));
  EXPECT_TRUE(InUse(config, *FindKey("stationCount").key));
}

// The nearest key is named only where it is near: no more edits away than a third of the
// typed name's length, rounded down.
TEST(ConfigKeysTest, AnUnknownNameGetsTheNearestKeyWhereOneIsNear) {
  struct Case {
    const char* name;
    const char* reason;
  };
  // An entry number out of range is reported as such, even where a valid key is near:
  // taps.13.value is one edit from taps.12.value, yet gets the range of numbers. A number with a
  // leading zero is treated as a misspelling instead. Names of fewer than three characters allow 0
  // edits, so they get no suggestion.
  for (const Case& c : {
           Case{"topendfrequency", "unknown key; the nearest is topEndFrequency"},
           // The edits to the nearest key, and the most that a name of that length allows:
           Case{"topEndFreq", "unknown key"},                                    // 5, 3
           Case{"topEndFrequ", "unknown key"},                                   // 4, 3
           Case{"topEndFreque", "unknown key; the nearest is topEndFrequency"},  // 3, 4
           Case{"tapCnt", "unknown key; the nearest is tapCount"},               // 2, 2
           Case{"dcCou", "unknown key"},                                         // 2, 1
           Case{"taps.1.valu", "unknown key; the nearest is taps.1.value"},
           Case{"tap.3.value", "unknown key; the nearest is taps.3.value"},
           Case{"taps.13.value", "no such key: taps are numbered 1 to 12"},
           Case{"dcs.11.value", "no such key: dcs are numbered 1 to 10"},
           Case{"dcs.0.value", "no such key: dcs are numbered 1 to 10"},
           Case{"dcs.01.value", "unknown key; the nearest is dcs.1.value"},
           Case{"dcs.1.value.x", "unknown key; the nearest is dcs.1.value"},
           Case{"", "unknown key"},
           Case{"dcs.1.valueXXXXX", "unknown key; the nearest is dcs.1.value"},  // 5, 5
           Case{"dcs.1.valueXXXXXX", "unknown key"},                             // 6, 5
           Case{"x", "unknown key"},
           Case{"bogus", "unknown key"},
           Case{"--help", "unknown key"},
       }) {
    const KeyLookup lookup = FindKey(c.name);
    EXPECT_FALSE(lookup.key) << c.name;
    EXPECT_EQ(lookup.reason, c.reason) << c.name;
  }
  // A name far longer than every key is near none, however it begins.
  EXPECT_EQ(FindKey("topEndFrequency" + std::string(100000, 'x')).reason, "unknown key");
}

TEST(ConfigKeysTest, TheShortestNumberTextReadsBackToTheSameReal) {
  struct Case {
    Real value;
    const char* text;
  };
  // The text need not be the exact value, just one that reads back to it: the Real nearest
  // 123456789 is 123456792, and 123456790 is the shorter text that still selects it. Negative zero
  // loses its sign, and a one-digit exponent is padded to two.
  for (const Case& c : {
           Case{0, "0"},
           Case{-0.0f, "0"},
           Case{0.5f, "0.5"},
           Case{9.99f, "9.99"},
           Case{1E38f, "1E+38"},
           Case{-3.25f, "-3.25"},
           Case{450, "450"},
           Case{123456789.0f, "123456790"},
           Case{1E-5f, "1E-05"},
           Case{0.1f, "0.1"},
           Case{1.5E10f, "1.5E+10"},
           Case{1234567.8f, "1234567.8"},
       }) {
    EXPECT_EQ(ShortestNumberText(c.value), c.text) << c.text;
  }
  // The seed is fixed and the standard defines this generator's output, so a failure comes back
  // with the same values on each run.
  std::mt19937 random(18);
  for (int i = 0; i < 100000; ++i) {
    // Random bit patterns spread over all exponents, subnormals and both signs, where random
    // values from a range would cluster near its upper end. The cast compiles only while Real is
    // 32 bits wide.
    const Real value = std::bit_cast<Real>(static_cast<std::uint32_t>(random()));
    // Infinities and NaNs have no number text, and a NaN would fail the comparison even with
    // itself.
    if (!std::isfinite(value)) continue;
    const std::string text = ShortestNumberText(value);
    // The library's strtof checks the text independently of ReadScriptNumber, so a mistake shared
    // by the project's own writer and reader would still show.
    ASSERT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    const NumberValue read = ReadScriptNumber(text);
    ASSERT_TRUE(read.value) << text << ": " << read.reason;
    ASSERT_EQ(*read.value, value == 0 ? 0 : value) << text;
  }
}

TEST(ConfigKeysTest, AScriptNumberIsOneNumberOfTheFilesSyntaxOrRefused) {
  struct Good {
    const char* text;
    Real value;
  };
  // Based numbers are 16-bit and signed, so &HFFFF is -1. A bare & means octal: &17 is 1 * 8 + 7 =
  // 15. 0E-50 is accepted because its value really is 0, while 1E-50 below is refused because it
  // would become 0.
  for (const Good& c : {
           Good{"&H1F", 31},
           Good{"&h1f", 31},
           Good{"&HFFFF", -1},
           Good{"&B101", 5},
           Good{"&O17", 15},
           Good{"&17", 15},
           Good{"1E3", 1000},
           Good{"1D3", 1000},
           Good{"1e-2", 0.01f},
           Good{" 2.5\t", 2.5f},
           Good{"-.5", -0.5f},
           Good{"+7.", 7},
           Good{"0.1", 0.1f},
           Good{"1E-45", 1E-45f},  // the least subnormal Real
           Good{"0E-50", 0},
           Good{"-0", 0},
           Good{"3.4028234E38", 3.4028234E38f},
       }) {
    const NumberValue read = ReadScriptNumber(c.text);
    ASSERT_TRUE(read.value) << c.text << ": " << read.reason;
    EXPECT_EQ(*read.value, c.value) << c.text;
  }
  struct Bad {
    const char* text;
    const char* reason;
  };
  // The reasons separate syntax, the range of a Real and the limits of the file's reader. 1E39 is
  // within the reader's limits but too large for a Real; &H10000 needs 17 bits and the last number
  // has 19 digits, so both exceed the reader's limits.
  for (const Bad& c : {
           Bad{"4x", "not a number"},
           Bad{"1,5", "not a number"},
           Bad{"1 2", "not a number"},
           Bad{"", "an empty value is no number"},
           Bad{"  ", "an empty value is no number"},
           Bad{"1E", "not a number"},
           Bad{"+", "not a number"},
           Bad{".", "not a number"},
           Bad{"abc", "not a number"},
           Bad{"&H", "not a number"},
           Bad{"&9", "not a number"},
           Bad{"&H1G", "not a number"},
           Bad{"1E39", "beyond the range of a single-precision number"},
           Bad{"-4E38", "beyond the range of a single-precision number"},
           Bad{"1E-50", "too small for a single-precision number, which would hold it as 0"},
           Bad{"-1E-306", "too small for a single-precision number, which would hold it as 0"},
           Bad{"&H10000",
               "beyond the numbers the file reads (more than 18 digits, an exponent beyond 306, or "
               "more than 16 bits)"},
           Bad{"1234567890123456789",
               "beyond the numbers the file reads (more than 18 digits, an exponent beyond 306, or "
               "more than 16 bits)"},
       }) {
    const NumberValue read = ReadScriptNumber(c.text);
    EXPECT_FALSE(read.value) << c.text;
    EXPECT_EQ(read.reason, c.reason) << c.text;
  }
}

TEST(ConfigKeysTest, ACountIsAWholeNumberUpToItsListsCapacity) {
  // The KeyLookup is a temporary that is gone after this statement, so the reference relies on the
  // FieldList living outside it.
  const FieldList& taps = *FindKey("tapCount").key->field->counted;
  const FieldList& dcs = *FindKey("dcCount").key->field->counted;
  // Both ends of the range are allowed, 0 and the capacity. A count is judged by its value, not
  // its spelling, so &HA and 3.0 pass.
  EXPECT_EQ(ReadScriptCount("12", taps).value, Real{12});
  EXPECT_EQ(ReadScriptCount("0", taps).value, Real{0});
  EXPECT_EQ(ReadScriptCount("&HA", dcs).value, Real{10});
  EXPECT_EQ(ReadScriptCount("3.0", dcs).value, Real{3});
  // One reason covers every refusal, replacing the more specific ones that ReadScriptNumber gives
  // for x, the empty text and 1E39.
  for (const char* bad : {"13", "2.5", "-1", "x", "", "1E39"}) {
    const NumberValue read = ReadScriptCount(bad, taps);
    EXPECT_FALSE(read.value) << bad;
    EXPECT_EQ(read.reason, "a count must be a whole number from 0 to 12") << bad;
  }
  // 11 would fit the 12 taps but not the 10 dcs: the limit comes from the list passed in.
  EXPECT_FALSE(ReadScriptCount("11", dcs).value);
  // From a number already read, as a --set of a count takes it.
  EXPECT_EQ(ScriptCount(ReadScriptNumber("&HA"), dcs).value, Real{10});
  // ScriptCount also takes a reading that failed, and gives the count's reason in place of the
  // range message it carried.
  EXPECT_EQ(ScriptCount(ReadScriptNumber("1E39"), taps).reason,
            "a count must be a whole number from 0 to 12");
}

}  // namespace
}  // namespace vantorel
