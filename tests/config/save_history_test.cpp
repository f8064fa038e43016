// The pure parts of the history of saves: a version's file written and read back, a cut one never
// taken for whole, the changes between two records, the names of versions and of the folder, and
// the number kept.

#include "config/save_history.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/config_file.h"
#include "tests/config/config_test_support.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

// A version whose every value holds what a header line cannot hold as it is: blanks, line ends,
// a backslash, bytes beyond ASCII, a value that looks like the mark of an absent one.
Version HostileVersion() {
  Version version;
  version.number = 12;
  version.time = 1767578737;
  version.how = VersionKind::rollback;
  version.rollbackTo = 3;
  version.who = Operator{"ann lee\nhost: forged", "root\\x41", "planning 1"};
  version.changes = {
      {"systemFile", std::string("NORTH, \"ZONE\" 2\r\n\xB0"), std::string("-")},
      {"taps.3.value", std::nullopt, std::string("14")},
      {"tapCount", std::string("3"), std::nullopt},
      {"ampModules.1.name", std::string(""), std::string("=")},
  };
  version.bytes = testing::ExampleConfig();
  return version;
}

void ExpectSame(const Version& read, const Version& written) {
  EXPECT_EQ(read.number, written.number);
  EXPECT_EQ(read.time, written.time);
  EXPECT_EQ(read.how, written.how);
  EXPECT_EQ(read.rollbackTo, written.rollbackTo);
  ASSERT_EQ(read.who.has_value(), written.who.has_value());
  if (read.who) {
    EXPECT_EQ(read.who->login, written.who->login);
    EXPECT_EQ(read.who->sudoUser, written.who->sudoUser);
    EXPECT_EQ(read.who->host, written.who->host);
  }
  EXPECT_EQ(read.changes, written.changes);
  EXPECT_EQ(read.bytes, written.bytes);
}

TEST(SaveHistoryTest, AVersionReadsBackAsItWasWrittenWhateverItsValuesHold) {
  const Version written = HostileVersion();
  const std::string text = VersionFileText(written);
  // Every header line a key and a value of printable ASCII: nothing forges another line.
  const std::string header = text.substr(0, text.find("\n\n"));
  EXPECT_EQ(header.find("\nhost: forged"), std::string::npos);
  for (const char c : header) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7f)) << static_cast<int>(c);
  }
  const std::optional<Version> read = ParseVersionFile(text, 12);
  ASSERT_TRUE(read);
  ExpectSame(*read, written);

  Version found;
  found.number = 1;
  found.bytes = "";
  const std::optional<Version> none = ParseVersionFile(VersionFileText(found), 1);
  ASSERT_TRUE(none);
  ExpectSame(*none, found);
}

// A version cut anywhere (what a power cut leaves of one never synced), one with bytes after its
// end, or one under another number, is no version.
TEST(SaveHistoryTest, AVersionCutShortOrMisnumberedIsNoVersion) {
  const std::string text = VersionFileText(HostileVersion());
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(ParseVersionFile(text.substr(0, length), 12)) << "cut to " << length;
  }
  EXPECT_FALSE(ParseVersionFile(text + "x", 12));
  EXPECT_FALSE(ParseVersionFile(text, 13));
  std::string zeroed = text;
  zeroed.replace(text.size() - 10, 10, std::string(10, '\0'));  // the same length, data lost
  EXPECT_FALSE(ParseVersionFile(zeroed, 12));
}

// Any byte changed, in the header or in the bytes, makes it no version.
TEST(SaveHistoryTest, AVersionWithAnyByteChangedIsNoVersion) {
  const std::string text = VersionFileText(HostileVersion());
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::string changed = text;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(ParseVersionFile(changed, 12)) << "byte " << at;
  }
}

TEST(SaveHistoryTest, TheChangesAreTheSettingsThatDifferTheStampLeftOut) {
  const SystemConfig old = testing::ExampleRecord();
  SystemConfig next = old;
  next.stampLine = "Conf. on 01-01-2027 for MAINLINE";
  EXPECT_TRUE(SettingChanges(old, next).empty());
  next.systemFile = "SOUTH";
  next.tapCount = 1;
  const std::vector<SettingChange> changes = SettingChanges(old, next);
  ASSERT_GE(changes.size(), 3u);
  EXPECT_EQ(changes[0], (SettingChange{"systemFile", "MAINLINE", "SOUTH"}));
  const auto has = [&](const SettingChange& change) {
    return std::find(changes.begin(), changes.end(), change) != changes.end();
  };
  EXPECT_TRUE(has({"tapCount", "0", "1"}));
  EXPECT_TRUE(has({"taps.1.value", std::nullopt, "0"}));
  EXPECT_TRUE(SettingChanges(next, next).empty());
}

TEST(SaveHistoryTest, NamesOfVersionsAndOfTheFolderAndTheNumberKept) {
  struct Named {
    const char* name;
    std::optional<unsigned long> number;
  };
  for (const Named& c :
       {Named{"@3", 3}, Named{"@120", 120}, Named{"@0", std::nullopt}, Named{"@03", std::nullopt},
        Named{"./@3", std::nullopt}, Named{"@", std::nullopt}, Named{"@3a", std::nullopt},
        Named{"@-1", std::nullopt}, Named{"3", std::nullopt},
        Named{"@99999999999999999999", std::nullopt}}) {
    EXPECT_EQ(VersionNamed(c.name), c.number) << c.name;
  }
  EXPECT_EQ(HistoryFolderOf("QKT.CNF"), ".QKT.CNF.history");
  EXPECT_EQ(HistoryFolderOf("site/main.cnf"), "site/.main.cnf.history");
  EXPECT_EQ(HistoryFolderOf("/srv/net/qkt.cnf"), "/srv/net/.qkt.cnf.history");
  struct Kept {
    const char* variable;
    unsigned long kept;
  };
  for (const Kept& c : {Kept{nullptr, 50}, Kept{"0", 0}, Kept{"7", 7}, Kept{"", 50}, Kept{"x", 50},
                        Kept{"-1", 50}, Kept{" 5", 50}, Kept{"07", 50}}) {
    EXPECT_EQ(VersionsKept(c.variable), c.kept) << (c.variable ? c.variable : "unset");
  }
}

}  // namespace
}  // namespace vantorel
