/*
 * Checks the configuration file's format from both sides: how FieldReader splits bytes into number
 * and text fields, what the writer puts out for a record, and what the loader makes of good, odd
 * and damaged files. Many tests run a table of cases built from one example, which exists as a
 * record, as lines and as whole bytes, with a line replaced or a field changed. Failures are
 * compared by code and by location number, so the numbers in the tables are themselves under test.
 * The last tests load through a file system that can be told to fail.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "config/failure.h"
#include "config/field_reader.h"
#include "tests/config/config_test_support.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::ExampleLines;
using testing::ExampleRecord;
using testing::FailureOf;
using testing::JoinLines;

// ---- The field reader ----

// One read: a number field expecting its value, or a text field expecting its text.
using Read = std::variant<Real, std::string>;

// The reads are made in order on one reader, and the type of each expected value chooses the call:
// a Real asks for a number field, a string for a text field. Bytes after the last read are not
// looked at, so a case that must show where a field ended needs one more read behind it.
struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<Read> reads;
};

std::string Repeat(char c, std::size_t count) {
  return std::string(count, c);
}

TEST(FieldReaderTest, ReadsFieldsAndSeparators) {
  // 254 characters are the longest quoted text whose closing quote is still taken with it. With
  // 255 the field is full first, the quote stays behind, and the number read that follows meets it
  // and gives 0.
  const std::string text254 = Repeat('t', 254);
  const std::string text255 = Repeat('u', 255);
  // A full field ends without a separator. With "7" and 254 letters the number is full before the
  // comma, so the comma closes an empty field, read as 0, and 5 comes third. The control-Z
  // literals are split in two because a hex escape takes in every hex digit that follows it, and
  // would swallow the "34".
  const ReaderCase cases[] = {
      {"comma", "1,2", {1.0f, 2.0f}},
      {"blank separates numbers", "1 2", {1.0f, 2.0f}},
      {"blanks and tabs before a comma", "1 \t ,2", {1.0f, 2.0f}},
      {"blanks around a comma", "1 , 2", {1.0f, 2.0f}},
      {"empty field between commas", "1,,2", {1.0f, 0.0f, 2.0f}},
      {"empty field after blanks", "1 , ,2", {1.0f, 0.0f, 2.0f}},
      {"CR LF", "1\r\n2", {1.0f, 2.0f}},
      {"LF alone", "1\n2", {1.0f, 2.0f}},
      {"CR alone", "1\r2", {1.0f, 2.0f}},
      {"CR and many LFs", "1\r\n\n\n2", {1.0f, 2.0f}},
      {"empty CR LF line is a field", "1\r\n\r\n2", {1.0f, 0.0f, 2.0f}},
      {"empty LF line is swallowed", "1\n\n2", {1.0f, 2.0f}},
      {"LF then CR LF", "1\n\r\n2", {1.0f, 2.0f}},
      {"LF CR CR leaves an empty field", "1\n\r\r2", {1.0f, 0.0f, 2.0f}},
      {"a tab belongs to a number field", "1\t2,3", {1.0f, 3.0f}},
      {"number field of 255 characters", "12" + Repeat('x', 253) + "34", {12.0f, 34.0f}},
      {"the 255th character ends a number at once",
       "7" + Repeat('y', 254) + ",5",
       {7.0f, 0.0f, 5.0f}},
      {"quoted text", "\"a, b\r\nc\",\"\"", {"a, b\r\nc", ""}},
      {"blanks before a quoted text", "   \"  x \"  ,1", {"  x ", 1.0f}},
      {"unquoted text keeps inner and trailing blanks", "  ab c  ,x\r\n", {"ab c  ", "x"}},
      {"unquoted text ends at a line end", "ab\ncd\r\n", {"ab", "cd"}},
      {"a quote inside an unquoted text", "a\"b,1", {"a\"b", 1.0f}},
      {"empty CR LF line as a text", "\r\n\"x\"", {"", "x"}},
      {"text after a number on the same line", "2,\"AB\",3", {2.0f, "AB", 3.0f}},
      {"254 characters read whole", '"' + text254 + "\",1", {text254, 1.0f}},
      {"the 255th character ends a text at once", '"' + text255 + "\",1", {text255, 0.0f, 1.0f}},
      {"unquoted text of 300 characters",
       Repeat('v', 300) + "\r\n",
       {Repeat('v', 255), Repeat('v', 45)}},
      {"a file may end after a closing quote", "\"end\"", {"end"}},
      {"a file may end after a number", "5", {5.0f}},
      {"control-Z ends a number",
       "12\x1a"
       "34",
       {12.0f}},
      {"bytes above 127 are text", "\"\xe9\xff\x80\"", {"\xe9\xff\x80"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own file and reader, so nothing buffered is carried into the next. The
    // location 1 plays no part, as no read of this table should fail.
    BytesInputFile file(c.bytes);
    FieldReader reader(file);
    for (const Read& read : c.reads) {
      if (const auto* number = std::get_if<Real>(&read)) {
        EXPECT_EQ(reader.ReadNumberField(1), *number);
      } else {
        EXPECT_EQ(reader.ReadTextField(1), std::get<std::string>(read));
      }
    }
  }
}

// A file that hands out at most `most` bytes a read, so that fields cross the reader's refills.
class TrickleFile final : public InputFile {
 public:
  // `most` must be at least 1, since a read that gives 0 bytes means the end of the file.
  TrickleFile(std::string_view bytes, std::size_t most) : bytes_(bytes), most_(most) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    return bytes_.Read(buffer, std::min(size, most_));
  }

 private:
  BytesInputFile bytes_;
  std::size_t most_;
};

// Where each field began, and its text.
class StartsSeen final : public FieldObserver {
 public:
  // Copies the text, so that the list stays valid while the reader goes on to later fields.
  void Collected(const FieldRead& field) override {
    fields.emplace_back(field.start, std::string(field.text));
  }
  void Stopped(const ReadStop&) override {}
  std::vector<std::pair<TextPosition, std::string>> fields;
};

// Fields of lines and quoted line ends, long texts among them, read through a file that gives a
// byte at a time, a few, or the reader's whole buffer (so that a field also crosses its end at
// 4096): the same fields, each begun at the line and column and offset that counting the bytes
// before it gives.
TEST(FieldReaderTest, FieldsAndTheirPlacesDoNotDependOnHowTheFileIsRead) {
  std::string bytes;
  std::vector<std::size_t> starts;
  // Three kinds of field take turns: a quoted text with a CR LF and an LF inside, a number ended
  // by CR LF, and an unquoted text ended by a comma. More than 9000 bytes are enough to pass the
  // end of a 4096-byte buffer twice. `starts` notes each field's offset before its bytes are
  // added.
  for (int i = 0; bytes.size() < 9000; ++i) {
    starts.push_back(bytes.size());
    if (i % 3 == 0) {
      bytes += "\"line\r\nbreak " + std::to_string(i) + "\n\",";
    } else if (i % 3 == 1) {
      bytes += std::to_string(i) + "." + Repeat('5', static_cast<std::size_t>(i % 20)) + "\r\n";
    } else {
      bytes += Repeat('w', static_cast<std::size_t>(i % 250)) + "x,";
    }
  }
  // Counts from the first byte, where a CR is a column like any other and an LF starts the next
  // line at column 1. Field 0 is 17 bytes long and its last LF is at offset 14, so field 1 begins
  // at offset 17, two lines further down, in column 3, after the quote and the comma.
  const auto placeOf = [&](std::size_t offset) {
    TextPosition place;
    for (std::size_t at = 0; at < offset; ++at) {
      ++place.offset;
      place.column = bytes[at] == '\n' ? 1 : place.column + 1;
      if (bytes[at] == '\n') ++place.line;
    }
    return place;
  };
  std::vector<std::pair<TextPosition, std::string>> whole;
  for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
    SCOPED_TRACE(most);
    TrickleFile file(bytes, most);
    StartsSeen seen;
    FieldReader reader(file, &seen);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      // The kinds must follow the same turn as in the loop that built the bytes: a quoted text
      // read as a number would end at other places and shift every field after it.
      if (i % 3 == 1) {
        reader.ReadNumberField(1);
      } else {
        reader.ReadTextField(1);
      }
    }
    ASSERT_EQ(seen.fields.size(), starts.size());
    // Counting from the start for each field is slow, so only some are checked this way. A step of
    // 97 moves on by one kind each time: fields 0, 97 and 194 are a quoted text, a number and an
    // unquoted text.
    for (std::size_t i = 0; i < starts.size(); i += 97) {
      EXPECT_EQ(seen.fields[i].first, placeOf(starts[i])) << "field " << i;
    }
    // The pass of one byte a read sets the standard, and the passes of 3 and 4096 bytes are held
    // against all of its fields.
    if (whole.empty()) whole = seen.fields;
    EXPECT_EQ(seen.fields, whole);
  }
}

struct EndCase {
  const char* name;
  std::string bytes;
  bool text;  // the read that meets the end: a text field, else a number field
};

TEST(FieldReaderTest, EndWhereAFieldShouldBeginIsInputPastEnd) {
  // A number may end with the file, as "5" does in the table further up, but an unquoted text may
  // not: "abc" is still waiting for its comma or line end. Blanks alone do not begin a field, so
  // they count as nothing left to read.
  const EndCase cases[] = {
      {"empty, number", "", false},
      {"blanks only, number", "    ", false},
      {"empty, text", "", true},
      {"blanks only, text", "   ", true},
      {"unclosed quote", "\"abc", true},
      {"unclosed quote with line ends", "\"abc\r\ndef\r\n", true},
      {"unquoted text without a line end", "abc", true},
      {"control-Z inside a quoted text",
       "\"ab\x1a"
       "cd\"",
       true},
      {"control-Z at the start",
       "\x1a"
       "12",
       false},
      {"control-Z after blanks", "  \x1a\"x\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BytesInputFile file(c.bytes);
    FieldReader reader(file);
    // The location 77 is given to the read and must come back in the failure: the reader knows no
    // lines of the layout and repeats what its caller tells it.
    const auto failure = FailureOf([&] {
      if (c.text) {
        reader.ReadTextField(77);
      } else {
        reader.ReadNumberField(77);
      }
    });
    EXPECT_EQ(failure, (Failure{FailureCode::inputPastEnd, 77}));
  }
}

// The two values stand on either side of the largest single-precision number, about 3.4028E+38.
// The first read must succeed and leave the reader in place for the second.
TEST(FieldReaderTest, ANumberTooLargeForARealIsOverflowAtItsLocation) {
  BytesInputFile file("3.4E+38,3.5E+38");
  FieldReader reader(file);
  EXPECT_EQ(reader.ReadNumberField(5), 3.4e38f);
  EXPECT_EQ(FailureOf([&] { reader.ReadNumberField(5); }), (Failure{FailureCode::overflow, 5}));
}

// The reader streams: a huge file of blanks is never held in memory, and ends as input past end.
class BlanksFile final : public InputFile {
 public:
  explicit BlanksFile(std::size_t size) : left_(size) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // Notes the size asked for before it is cut to what is left, as it is the reader's buffer that
    // is being measured.
    largestRead = std::max(largestRead, size);
    const std::size_t count = std::min(size, left_);
    std::fill_n(buffer, count, ' ');
    left_ -= count;
    return count;
  }
  std::size_t largestRead = 0;

 private:
  std::size_t left_;
};

TEST(FieldReaderTest, StreamsAHugeFileOfBlanks) {
  // 64 MiB of blanks, all of which the read must pass before it can tell that no field begins.
  // Asking for more than 64 KiB at once fails the test.
  BlanksFile file(std::size_t{64} << 20);
  FieldReader reader(file);
  EXPECT_EQ(FailureOf([&] { reader.ReadTextField(320); }),
            (Failure{FailureCode::inputPastEnd, 320}));
  EXPECT_LE(file.largestRead, std::size_t{65536});
}

// ---- Writing ----

TEST(WriteConfigFileTest, WritesTheExampleAsItsSixteenLines) {
  testing::RecordingOutputFile out;
  WriteConfigFile(ExampleRecord(), out);
  std::vector<std::string> expected;
  for (const auto& line : ExampleLines()) expected.push_back(line + "\r\n");
  ASSERT_EQ(expected.size(), 16u);
  EXPECT_EQ(out.writes, expected);  // one write per line
  EXPECT_EQ(ConfigFileText(ExampleRecord()), ExampleConfig());
}

// Where each line of the written file ends, and the location a failure while writing it would
// carry: the line that holds a byte gives that byte's location.
TEST(WriteConfigFileTest, TheTextTellsTheLocationOfEachByte) {
  const ConfigText text = ConfigFileLines(ExampleRecord());
  EXPECT_EQ(text.bytes, ExampleConfig());
  ASSERT_EQ(text.lines.size(), 16u);
  EXPECT_EQ(text.lines.back().end, text.bytes.size());
  // The 2 is for the CR LF that ExampleLines leaves out, so `firstLine` is the offset of the
  // second line's first byte.
  const std::size_t firstLine = ExampleLines()[0].size() + 2;
  const std::pair<std::size_t, int> cases[] = {
      {0, 2130},
      {firstLine - 1, 2130},           // the line end belongs to its line
      {firstLine, 2140},               // the next line begins
      {text.bytes.size() - 1, 2590},   // the stamp
      {text.bytes.size() + 10, 2590},  // past the end: the last line's
  };
  for (const auto& [offset, location] : cases) {
    EXPECT_EQ(text.LocationOfByte(offset), location) << offset;
  }
}

TEST(WriteConfigFileTest, TheExampleFileIsWhatTheWriterWrites) {
  const std::string bytes = ExampleConfig();
  EXPECT_EQ(bytes, ConfigFileText(ExampleRecord()));
  EXPECT_EQ(LoadConfigFromBytes(bytes), ExampleRecord());
}

// A record with one entry in every list, so that every line of the layout occurs once.
SystemConfig OneOfEach() {
  return testing::RecordOf(ExampleRecord(), {
                                                "tapCount=1",
                                                "taps.1.value=20",
                                                "taps.1.hiLoss4Port=1",
                                                "taps.1.loLoss4Port=2",
                                                "taps.1.hiLoss2Port=3",
                                                "taps.1.loLoss2Port=4",
                                                "stationCount=1",
                                                "stations.1.name=HEAD END",
                                                "fwdEqCount=1",
                                                "fwdEqs.1.name=FEQ-6",
                                                "fwdEqs.1.hiAtten=6",
                                                "fwdEqs.1.loAtten=1",
                                                "bridgerCount=1",
                                                "bridgers.1.id=BS-2",
                                                "bridgers.1.hiAtten=3.5",
                                                "bridgers.1.loAtten=3.25",
                                            });
}

TEST(WriteConfigFileTest, AFailingWriteCarriesItsLinesLocation) {
  const int locations[] = {2130, 2140, 2150, 2160, 2170, 2190, 2220, 2240, 2270, 2290,
                           2300, 2330, 2350, 2380, 2390, 2400, 2420, 2450, 2470, 2590};
  {
    // Makes sure first that the table has one location for each line written; otherwise the loop
    // below would pair lines with the wrong numbers.
    testing::RecordingOutputFile out;
    WriteConfigFile(OneOfEach(), out);
    ASSERT_EQ(out.writes.size(), std::size(locations));
  }
  for (int line = 1; line <= static_cast<int>(std::size(locations)); ++line) {
    testing::RecordingOutputFile out(line, ENOSPC);
    EXPECT_EQ(FailureOf([&] { WriteConfigFile(OneOfEach(), out); }),
              (Failure{FailureCode::diskFull, locations[line - 1]}))
        << "line " << line;
    EXPECT_EQ(out.writes.size(), static_cast<std::size_t>(line - 1));
  }
  // Another error on the same line changes the code and not the location.
  testing::RecordingOutputFile out(3, EIO);
  EXPECT_EQ(FailureOf([&] { WriteConfigFile(OneOfEach(), out); }),
            (Failure{FailureCode::deviceIoError, 2150}));
}

TEST(WriteConfigFileTest, WritesTheEntriesInUse) {
  SystemConfig config = OneOfEach();
  // The whole part of a count says how many entries are written, while the count itself is written
  // as it stands: 2.5 gives couplers 1 and 2. A count of -1 gives no entries, so the tap that
  // OneOfEach set is left out and the next line is the count of amplifier modules.
  config.dcCount = 2.5f;
  config.dcs[2] = {16, 2, 1};
  config.dcs[3] = {77.5f, 77.5f, 77.5f};  // above the count: kept in the record, never written
  config.tapCount = -1;
  const std::string text = ConfigFileText(config);
  EXPECT_NE(text.find("\r\n2.5\r\n8,1.5,.5\r\n16,2,1\r\n-1\r\n1\r\n\"AMP1\""), std::string::npos)
      << text;
  EXPECT_EQ(text.find("77.5"), std::string::npos);

  const SystemConfig loaded = LoadConfigFromBytes(text);
  EXPECT_EQ(loaded.dcCount, 2.5f);
  EXPECT_EQ(loaded.dcs[2], (DirectionalCoupler{16, 2, 1}));
  // What was not written comes back as a default entry, so a record with values beyond its counts
  // does not survive a save and a load unchanged.
  EXPECT_EQ(loaded.dcs[3], DirectionalCoupler{});
  EXPECT_EQ(loaded.tapCount, -1.0f);
  EXPECT_EQ(loaded.taps[1], Tap{});
}

// A quote inside a text would close it early, so it becomes an apostrophe. The cut is at 254
// because a text of 255 fills its field before the closing quote, which would then be read as the
// next field.
TEST(MendedTextTest, MakesEveryTextReadBack) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"PLAIN, with commas", "PLAIN, with commas"},
      {"12\" TAP", "12' TAP"},
      {"\"\"", "''"},
      {Repeat('a', 254), Repeat('a', 254)},
      {Repeat('a', 255), Repeat('a', 254)},
      {Repeat('"', 300), Repeat('\'', 254)},
  };
  for (const auto& [text, mended] : cases) EXPECT_EQ(MendedText(text), mended) << text;
}

TEST(WriteConfigFileTest, TextsAreWrittenMendedAndTheStampWhole) {
  SystemConfig config = OneOfEach();
  config.systemFile = "SYS\"1\"";
  config.stations[1].name = Repeat('s', 300);
  // 324 characters, far more than a text field takes. That does no harm in the stamp, as it is the
  // last field read: what lies beyond its first 255 characters is left in the file.
  config.stampLine = "Conf. on 12-31-2026 for " + Repeat('n', 300);
  const std::string text = ConfigFileText(config);
  EXPECT_EQ(text.substr(0, 10), "\"SYS'1'\"\r\n");
  EXPECT_NE(text.find('"' + Repeat('s', 254) + "\"\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with('"' + config.stampLine + "\"\r\n"));

  const SystemConfig loaded = LoadConfigFromBytes(text);
  EXPECT_EQ(loaded.systemFile, "SYS'1'");
  EXPECT_EQ(loaded.stations[1].name, Repeat('s', 254));
  EXPECT_EQ(loaded.stampLine, config.stampLine.substr(0, 255));
}

// ---- Loading ----

TEST(LoadConfigTest, LoadsTheExample) {
  EXPECT_EQ(LoadConfigFromBytes(ExampleConfig()), ExampleRecord());
}

std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  // The search goes on behind the text put in, so `to` may contain `from`, as when "," becomes a
  // comma between blanks. `from` must not be empty: it would be found again at every step and the
  // loop would not end.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Lines count from 1, as in the layout. `content` may be empty or hold line ends of its own, and
// so stand for several lines.
std::string WithLine(std::size_t line, const std::string& content) {
  auto lines = ExampleLines();
  lines[line - 1] = content;
  return JoinLines(lines, "\r\n");
}

TEST(LoadConfigTest, OtherLayoutsLoadTheSame) {
  // Each layout must give the very same record. The lines added after the stamp end in a quote
  // that is never closed, which would fail as input past end if the loader read on. In the last
  // row 175E-2 is 1.75, 12.5d-1 is 1.25 and .225E+1 is 2.25.
  const std::pair<const char*, std::string> layouts[] = {
      {"one line", JoinLines(ExampleLines(), ",")},
      {"LF line ends", JoinLines(ExampleLines(), "\n")},
      {"blanks around commas", Replaced(ExampleConfig(), ",", "  ,  ")},
      {"blanks before and after fields", Replaced(ExampleConfig(), "\r\n", "   \r\n   ")},
      {"no line end after the stamp", ExampleConfig().substr(0, ExampleConfig().size() - 2)},
      {"lines after the stamp", ExampleConfig() + "\"MORE\"\r\n1,2,3\r\n\"\r\n"},
      {"control-Z after the stamp", ExampleConfig() + "\x1a\"MORE\"\r\n"},
      {"control-Z right after the closing quote",
       ExampleConfig().substr(0, ExampleConfig().size() - 2) + "\x1a\r\nrest"},
      {"numbers split by blanks", WithLine(3, "1.5 1.75 1.25 2.25 .5 .25")},
      {"numbers one a line", WithLine(3, "1.5\r\n1.75\r\n1.25\r\n2.25\r\n.5\r\n.25")},
      {"other spellings of the numbers", WithLine(3, "+1.5,175E-2,12.5d-1,.225E+1,5e-1,0.25")},
  };
  for (const auto& [name, bytes] : layouts) {
    EXPECT_EQ(LoadConfigFromBytes(bytes), ExampleRecord()) << name;
  }
}

TEST(LoadConfigTest, FieldsThatHoldNoNumberReadAsZero) {
  struct Case {
    std::size_t line;
    const char* content;
    Real topEndFrequency;
  };
  // Digits count up to the first character that does not fit, so "12abc" is 12, but "1E" with no
  // exponent is 0 as a whole. "&H1C2" is hexadecimal: 256 + 192 + 2 = 450. The integer of 19
  // digits gives 0, not an overflow.
  const Case cases[] = {
      {2, "12abc", 12},  {2, "abc", 0},     {2, "1E", 0},
      {2, "", 0},        {2, "&H1C2", 450}, {2, "1234567890123456789", 0},
      {2, "4.5E2", 450},
  };
  for (const auto& c : cases) {
    const SystemConfig loaded = LoadConfigFromBytes(WithLine(c.line, c.content));
    SystemConfig expected = ExampleRecord();
    expected.topEndFrequency = c.topEndFrequency;
    // Comparing whole records shows that the odd field also left all the fields after it in their
    // places.
    EXPECT_EQ(loaded, expected) << c.content;
  }

  SystemConfig expected = ExampleRecord();
  expected.atten500FusedCh2 = 0;
  expected.atten750FusedCh2 = 0;
  // Only the first and the third field are empty; their commas still count, so the other four keep
  // their places.
  EXPECT_EQ(LoadConfigFromBytes(WithLine(3, ",1.75,,2.25,.5,.25")), expected);

  expected = ExampleRecord();
  expected.systemFile = "";
  EXPECT_EQ(LoadConfigFromBytes(WithLine(1, "")), expected);
}

TEST(LoadConfigTest, AStampOfMoreThan255CharactersIsCut) {
  // 284 characters, of which the last 29 and the closing quote are never read.
  const std::string stamp = "Conf. on 03-07-1991 for " + Repeat('M', 260);
  const SystemConfig loaded = LoadConfigFromBytes(WithLine(16, '"' + stamp + '"'));
  EXPECT_EQ(loaded.stampLine, stamp.substr(0, 255));
}

TEST(LoadConfigTest, AFractionalCountUsesItsWholePart) {
  auto lines = ExampleLines();
  lines[4] = "2.5";
  // One element stands for two lines, as a count of 2.5 calls for two couplers. Had the loader
  // rounded up to three, it would have taken the tap count for a coupler; the check of tapCount
  // below would show it.
  lines[5] = "8,1.5,.5\r\n16,2,1";
  const std::string bytes = JoinLines(lines, "\r\n");
  const SystemConfig loaded = LoadConfigFromBytes(bytes);
  EXPECT_EQ(loaded.dcCount, 2.5f);
  EXPECT_EQ(loaded.dcs[1], (DirectionalCoupler{8, 1.5f, 0.5f}));
  EXPECT_EQ(loaded.dcs[2], (DirectionalCoupler{16, 2, 1}));
  EXPECT_EQ(loaded.tapCount, 0);
  EXPECT_EQ(ConfigFileText(loaded), bytes);
}

TEST(LoadConfigTest, CountsUpToTheCapacityLoad) {
  // Twelve taps are the capacity, and 12.75 still means twelve. The check of the stamp shows that
  // the load was still in step at the end of the file.
  std::string taps = "12.75";
  for (int i = 1; i <= 12; ++i) taps += "\r\n" + std::to_string(i) + ",1,2,3,4";
  const SystemConfig loaded = LoadConfigFromBytes(WithLine(7, taps));
  EXPECT_EQ(loaded.tapCount, 12.75f);
  EXPECT_EQ(loaded.taps[12], (Tap{12, 1, 2, 3, 4}));
  EXPECT_EQ(loaded.stampLine, ExampleRecord().stampLine);
}

struct FailureCase {
  const char* name;
  std::string bytes;
  Failure failure;
};

TEST(LoadConfigTest, Failures) {
  const std::string example = ExampleConfig();
  const std::size_t stampStart = example.find("\"Conf.");
  const FailureCase cases[] = {
      {"empty file", "", {FailureCode::inputPastEnd, 320}},
      {"blank lines only", "  ", {FailureCode::inputPastEnd, 320}},
      {"control-Z first", "\x1a" + example, {FailureCode::inputPastEnd, 320}},
      {"cut after the first line", "\"MAINLINE\"\r\n", {FailureCode::inputPastEnd, 330}},
      {"cut inside line 3",
       example.substr(0, example.find("2.25")),
       {FailureCode::inputPastEnd, 340}},
      {"cut before the stamp", example.substr(0, stampStart), {FailureCode::inputPastEnd, 690}},
      {"control-Z before the stamp",
       example.substr(0, stampStart) + "\x1a" + example.substr(stampStart),
       {FailureCode::inputPastEnd, 690}},
      {"stamp without its closing quote",
       example.substr(0, example.size() - 3),
       {FailureCode::inputPastEnd, 690}},
      {"unquoted stamp without a line end",
       example.substr(0, stampStart) + "Conf.",
       {FailureCode::inputPastEnd, 690}},
      {"1E+39", WithLine(3, "1.5,1.75,1E+39,2.25,.5,.25"), {FailureCode::overflow, 340}},
      {"-1E+39", WithLine(2, "-1E+39"), {FailureCode::overflow, 330}},
      {"beyond the double range",
       WithLine(2, "999999999999999999E306"),
       {FailureCode::overflow, 330}},
      {"overflow in a coupler", WithLine(6, "8,1E39,.5"), {FailureCode::overflow, 380}},
      {"11 couplers", WithLine(5, "11"), {FailureCode::subscriptOutOfRange, 360}},
      {"13 taps", WithLine(7, "13"), {FailureCode::subscriptOutOfRange, 410}},
      {"11 amplifier modules", WithLine(8, "11"), {FailureCode::subscriptOutOfRange, 460}},
      {"11 stations", WithLine(11, "11"), {FailureCode::subscriptOutOfRange, 520}},
      {"11 forward equalizers", WithLine(14, "11"), {FailureCode::subscriptOutOfRange, 590}},
      {"11 bridger splitters", WithLine(15, "11"), {FailureCode::subscriptOutOfRange, 640}},
      {"a count of 1E30", WithLine(15, "1E30"), {FailureCode::subscriptOutOfRange, 640}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FailureOf([&] { LoadConfigFromBytes(c.bytes); }), c.failure) << c.name;
  }
  // A default string_view has a null data pointer, unlike the "" in the table, and must fail in
  // the same way.
  EXPECT_EQ(FailureOf([] { LoadConfigFromBytes(std::string_view()); }),
            (Failure{FailureCode::inputPastEnd, 320}));
}

// ---- Through the file system ----

TEST(LoadConfigTest, ReadsQktCnfThroughTheFileSystem) {
  testing::OneFileSystem files;
  files.bytes = ExampleConfig();
  EXPECT_EQ(LoadConfig(files), ExampleRecord());
}

// A damaged file's megabyte of blanks before a field: the load keeps no more than its first
// bytes, and a change in them or far beyond them is still told.
TEST(LoadConfigTest, WhatALoadKeepsOfALongFileIsBoundedAndStillTellsAChange) {
  testing::OneFileSystem files;
  const std::string example = ExampleConfig();
  const std::size_t secondLine = example.find('\n') + 1;
  // The blanks stand before the second line's number, where the reader skips them, so the record
  // stays that of the example while the file grows by 1,048,576 bytes.
  files.bytes = example.substr(0, secondLine) + Repeat(' ', std::size_t{1} << 20) +
                example.substr(secondLine);
  const LoadedConfig loaded = LoadConfigFile(files);
  EXPECT_EQ(loaded.config, ExampleRecord());
  EXPECT_EQ(loaded.file.bytes.size(), LoadedFile::keptBytes);
  EXPECT_GT(loaded.file.bytesRead, std::uint64_t{1} << 20);
  EXPECT_EQ(CompareWithLoaded(files, configFileName, loaded.file).since, SinceLoaded::same);
  // Offset 3 lies in the kept bytes, keptBytes is the first offset behind them, and 524,288 is in
  // the middle of the blanks. The last two changes cannot be found from the kept bytes alone.
  for (const std::size_t at : {std::size_t{3}, LoadedFile::keptBytes, std::size_t{1} << 19}) {
    SCOPED_TRACE(at);
    testing::OneFileSystem changed;
    changed.bytes = files.bytes;
    changed.bytes[at] = 'x';
    EXPECT_EQ(CompareWithLoaded(changed, configFileName, loaded.file).since, SinceLoaded::changed);
  }
}

TEST(LoadConfigTest, OpeningFailuresAreAt310) {
  const std::pair<int, FailureCode> cases[] = {
      {ENOENT, FailureCode::fileNotFound},
      {EACCES, FailureCode::pathFileAccessError},
      {EMFILE, FailureCode::tooManyFiles},
      {EISDIR, FailureCode::pathFileAccessError},  // a directory under the name
      {ELOOP, FailureCode::fileError},
  };
  for (const auto& [error, code] : cases) {
    testing::OneFileSystem files;
    // The content is good, so only the opening can fail.
    files.bytes = ExampleConfig();
    files.openError = error;
    EXPECT_EQ(FailureOf([&] { LoadConfig(files); }), (Failure{code, 310})) << error;
  }
}

TEST(LoadConfigTest, AReadErrorCarriesTheLocationOfTheFieldBeingRead) {
  const std::string example = ExampleConfig();
  struct Case {
    std::size_t failAt;  // bytes read before the failure
    int error;
    Failure failure;
  };
  // The reader looks at the byte after a line end while it is still in the field before, as more
  // LFs may follow. A failure at the "8" therefore still belongs to the coupler count, at 360, and
  // one byte later it belongs to the coupler, at 380.
  const Case cases[] = {
      {0, EIO, {FailureCode::deviceIoError, 320}},
      {5, EIO, {FailureCode::deviceIoError, 320}},
      {example.find("1.75"), EIO, {FailureCode::deviceIoError, 340}},
      // The separator after a field belongs to that field.
      {example.find("8,1.5"), EIO, {FailureCode::deviceIoError, 360}},
      {example.find("8,1.5") + 1, EACCES, {FailureCode::pathFileAccessError, 380}},
      {example.find("\"AMP1") + 1, EIO, {FailureCode::deviceIoError, 480}},
      {example.find("\"Conf.") + 4, EIO, {FailureCode::deviceIoError, 690}},
  };
  for (const auto& c : cases) {
    testing::OneFileSystem files;
    files.bytes = example;
    files.failAt = c.failAt;
    files.readError = c.error;
    EXPECT_EQ(FailureOf([&] { LoadConfig(files); }), c.failure) << "after " << c.failAt;
  }
}

}  // namespace
}  // namespace vantorel
