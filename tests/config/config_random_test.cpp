// Randomized tests of the configuration file, with fixed seeds: random records written and read
// back, and random or damaged files that the loader must take or refuse without harm.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>

#include "config/config_file.h"
#include "config/failure.h"
#include "tests/config/config_test_support.h"

namespace vantorel {
namespace {

// Makes the test data: AnyConfig builds records for the round trip, while AnyBytes and Damaged
// build files for CheckLoad. All draws come from one engine seeded by the test, so a failing case
// comes back on the next run. Adding, removing or reordering a draw changes every case after it,
// and with them the counts that the tests below expect.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : random_(seed) {}

  std::size_t Below(std::size_t bound) {
    // `bound` must be at least 1, since 0 would wrap around to the largest size.
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
  }
  bool OneIn(std::size_t n) { return Below(n) == 0; }

  // Any finite Real but a negative zero, which the file stores as zero.
  Real AnyReal() {
    // A quarter of the draws are exact quarters from -250 to 250 and a quarter are hundredths from
    // -100 to 100, many of which binary cannot hold exactly. The other half are raw bit patterns,
    // drawn again until one is allowed.
    switch (Below(4)) {
      case 0:
        return static_cast<Real>(static_cast<int>(Below(2001)) - 1000) / 4;
      case 1:
        return static_cast<Real>(static_cast<int>(Below(20001)) - 10000) / 100;
      default: {
        for (;;) {
          const Real value = std::bit_cast<Real>(static_cast<std::uint32_t>(random_()));
          if (std::isfinite(value) && !(value == 0 && std::signbit(value))) return value;
        }
      }
    }
  }

  // A text the file holds unchanged: no double quote, no control-Z, at most `longest` bytes.
  std::string AnyText(std::size_t longest = 254) {
    // One text in eight has the full length, to test the limit; about half of the others stay
    // below 12 bytes.
    const std::size_t length = OneIn(8) ? longest : Below(OneIn(2) ? 12 : longest + 1);
    std::string text;
    while (text.size() < length) {
      // The literal has seven characters, so index 7 picks its closing zero byte. A refused
      // character adds nothing, and the loop continues until the length is reached.
      const char c = static_cast<char>(OneIn(3) ? " ,\r\n\t'&"[Below(8)] : Below(256));
      if (c != '"' && c != '\x1a') text += c;
    }
    return text;
  }

  // Covers counts of zero or less, fractions, the full list and ordinary whole numbers. For a
  // capacity of 10 the fractions run from 0.5 to 9.5, and no count exceeds the capacity, so the
  // record can be loaded again.
  Real AnyCount(std::size_t capacity) {
    switch (Below(6)) {
      case 0:
        return -static_cast<Real>(Below(3));
      case 1:
        return static_cast<Real>(Below(capacity)) + 0.5f;
      case 2:
        return static_cast<Real>(capacity);
      default:
        return static_cast<Real>(Below(capacity + 1));
    }
  }

  // A record whose entries above the counts are empty, as a loaded record's are.
  SystemConfig AnyConfig() {
    SystemConfig c;
    c.systemFile = AnyText();
    for (Real* field :
         {&c.topEndFrequency, &c.atten500FusedCh2, &c.atten500P3Ch2, &c.atten750FusedCh2,
          &c.atten750P3Ch2, &c.inlineEqHiAtten, &c.inlineEqLoAtten, &c.twoPortSplitterLoss,
          &c.feederLevelHi, &c.feederLevelLo, &c.trunkLevelHi, &c.trunkLevelLo, &c.tapPortMinHi,
          &c.tapPortMinLo}) {
      *field = AnyReal();
    }
    c.dcCount = AnyCount(c.dcs.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.dcCount, c.dcs.capacity); ++i) {
      // Braces evaluate their draws from left to right, which keeps the sequence of values fixed.
      c.dcs[i] = {AnyReal(), AnyReal(), AnyReal()};
    }
    c.tapCount = AnyCount(c.taps.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.tapCount, c.taps.capacity); ++i) {
      c.taps[i] = {AnyReal(), AnyReal(), AnyReal(), AnyReal(), AnyReal()};
    }
    c.ampModuleCount = AnyCount(c.ampModules.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.ampModuleCount, c.ampModules.capacity); ++i) {
      c.ampModules[i].name = AnyText();
      c.ampModules[i].number = AnyReal();
    }
    c.stationCount = AnyCount(c.stations.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.stationCount, c.stations.capacity); ++i) {
      c.stations[i].name = AnyText();
    }
    c.fwdEqCount = AnyCount(c.fwdEqs.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.fwdEqCount, c.fwdEqs.capacity); ++i) {
      c.fwdEqs[i].name = AnyText();
      c.fwdEqs[i].hiAtten = AnyReal();
      c.fwdEqs[i].loAtten = AnyReal();
    }
    c.bridgerCount = AnyCount(c.bridgers.capacity);
    for (std::size_t i = 1; i <= EntriesInUse(c.bridgerCount, c.bridgers.capacity); ++i) {
      c.bridgers[i].id = AnyText();
      c.bridgers[i].hiAtten = AnyReal();
      c.bridgers[i].loAtten = AnyReal();
    }
    c.stampLine = AnyText(255);
    return c;
  }

  // Bytes from an alphabet rich in what the reader treats specially.
  std::string AnyBytes(std::size_t longest) {
    // A character listed twice, such as the comma or the quote, comes up twice as often. The
    // string_view leaves out the literal's closing zero byte.
    static constexpr std::string_view alphabet =
        "0123456789.,,  \r\n\r\n\"\"\x1a\t+-EeDd&HBOQ1AZ\xff";
    std::string bytes(Below(longest + 1), ' ');
    for (char& c : bytes)
      c = OneIn(16) ? static_cast<char>(Below(256)) : alphabet[Below(alphabet.size())];
    return bytes;
  }

  // `bytes` with a few random changes.
  std::string Damaged(std::string bytes) {
    // 11 and 13 are one more than the dcs and the taps can hold, and 1E39 is too large for a Real.
    static const std::string pieces[] = {"1E39", "11", "13", "\x1a",   "\"", ",",
                                         "\r\n", "\n", " ",  "&HFFFF", "-",  "255"};
    const std::size_t changes = 1 + Below(4);
    for (std::size_t n = 0; n < changes; ++n) {
      // The position may be the very end, which insert, erase and resize accept; only overwriting
      // a byte has to check for it. It is drawn anew for each change because the size may have
      // changed.
      const std::size_t at = Below(bytes.size() + 1);
      switch (Below(6)) {
        case 0:
          if (at < bytes.size()) bytes[at] = static_cast<char>(Below(256));
          break;
        case 1:
          bytes.insert(at, pieces[Below(std::size(pieces))]);
          break;
        case 2:
          bytes.erase(at, Below(20));
          break;
        case 3:
          // Cuts the file off here, which can leave a line or a list incomplete.
          bytes.resize(at);
          break;
        case 4:
          // substr makes a copy first, so the text can be inserted into the string it came from.
          bytes.insert(at, bytes.substr(Below(bytes.size() + 1), Below(300)));
          break;
        default:
          // Up to 299 characters, longer than any text AnyText makes.
          bytes.insert(at, std::string(Below(300), OneIn(2) ? 'x' : ' '));
          break;
      }
    }
    return bytes;
  }

 private:
  std::mt19937 random_;
};

TEST(ConfigRoundTripTest, RandomRecordsReadBackBitForBit) {
  Generator generate(1991);
  for (int n = 0; n < 3000; ++n) {
    const SystemConfig config = generate.AnyConfig();
    const std::string text = ConfigFileText(config);
    const SystemConfig loaded = LoadConfigFromBytes(text);
    ASSERT_EQ(loaded, config) << "record " << n;
    // Writing the loaded record must give the same bytes again, which also compares the text of
    // each number.
    ASSERT_EQ(ConfigFileText(loaded), text) << "record " << n;
  }
}

// What a loaded record becomes through writing: its texts mended; the stamp, written whole,
// reads back up to a double quote it may hold.
SystemConfig AsWritten(SystemConfig c) {
  c.systemFile = MendedText(c.systemFile);
  // The loops run to the capacity rather than the count; entries above the count are empty in a
  // loaded record.
  for (std::size_t i = 1; i <= c.ampModules.capacity; ++i) {
    c.ampModules[i].name = MendedText(c.ampModules[i].name);
  }
  for (std::size_t i = 1; i <= c.stations.capacity; ++i) {
    c.stations[i].name = MendedText(c.stations[i].name);
  }
  for (std::size_t i = 1; i <= c.fwdEqs.capacity; ++i) {
    c.fwdEqs[i].name = MendedText(c.fwdEqs[i].name);
  }
  for (std::size_t i = 1; i <= c.bridgers.capacity; ++i) {
    c.bridgers[i].id = MendedText(c.bridgers[i].id);
  }
  // Without a quote, find returns npos and substr keeps the whole stamp.
  c.stampLine = c.stampLine.substr(0, c.stampLine.find('"'));
  return c;
}

// The locations a Failure may carry when it comes from reading; one with a writing location fails
// the check in CheckLoad.
const std::set<int> readLocations = {320, 330, 340, 350, 360, 380, 410, 430, 460, 480,
                                     490, 520, 540, 570, 580, 590, 610, 640, 660, 690};

// Loads `bytes`: either a record that is written and read back unchanged but for mending, or a
// Failure of the reader at a reading location. Anything else fails the test.
struct LoadCounts {
  int loaded = 0;
  std::set<FailureCode> failures;
};

// A failed assertion merely returns from this function, so callers wrap it in
// ASSERT_NO_FATAL_FAILURE to stop at the file concerned. An exception other than Failure is not
// caught here and fails the test.
void CheckLoad(const std::string& bytes, LoadCounts& counts) {
  try {
    const SystemConfig config = LoadConfigFromBytes(bytes);
    ++counts.loaded;
    const SystemConfig reread = LoadConfigFromBytes(ConfigFileText(config));
    ASSERT_EQ(reread, AsWritten(config));
  } catch (const Failure& failure) {
    const auto code = failure.code;
    counts.failures.insert(code);
    ASSERT_TRUE(code == FailureCode::inputPastEnd || code == FailureCode::overflow ||
                code == FailureCode::subscriptOutOfRange)
        << static_cast<int>(code);
    ASSERT_TRUE(readLocations.contains(failure.location)) << failure.location;
  }
}

TEST(ConfigRandomFileTest, RandomBytesLoadOrFail) {
  Generator generate(19910307);
  LoadCounts counts;
  for (int n = 0; n < 20000; ++n) {
    // Every tenth file may have up to 3000 bytes, which gives the reader a chance to get further
    // into the layout.
    ASSERT_NO_FATAL_FAILURE(CheckLoad(generate.AnyBytes(n % 10 == 0 ? 3000 : 300), counts))
        << "file " << n;
  }
  // Without this the test would also pass if every file were refused.
  EXPECT_GT(counts.loaded, 0);
}

TEST(ConfigRandomFileTest, DamagedFilesLoadOrFail) {
  Generator generate(20261220);
  LoadCounts counts;
  for (int n = 0; n < 20000; ++n) {
    // Every fourth file starts from the example, the others from a random record, so that damage
    // falls on a file that was valid before.
    const std::string valid =
        n % 4 == 0 ? testing::ExampleConfig() : ConfigFileText(generate.AnyConfig());
    ASSERT_NO_FATAL_FAILURE(CheckLoad(generate.Damaged(valid), counts)) << "file " << n;
  }
  EXPECT_GT(counts.loaded, 1000);
  // Equal sets mean that each of the three failures occurred at least once, so the damage reaches
  // all these ways of refusing a file.
  EXPECT_EQ(counts.failures,
            (std::set<FailureCode>{FailureCode::overflow, FailureCode::subscriptOutOfRange,
                                   FailureCode::inputPastEnd}));
}

}  // namespace
}  // namespace vantorel
