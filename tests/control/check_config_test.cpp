// --check: what a load would do, in plain lines with line and column, and its exit status.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "control/check_backup.h"
#include "control/check_config.h"
#include "tests/config/config_test_support.h"
#include "tests/control/program_process.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Lines = std::vector<std::string>;

// Runs the configuration check over variants of one example configuration and compares the status
// and the report lines word for word. The bytes of a case usually come from `example`, edited, cut
// short or extended, and go into a temporary directory, where CheckConfig or CheckConfigAndBackup
// reads them in process. Other tests start the built program to see its exit status and output
// streams, or put a fault-making file system under the check. `example` is shared and constant,
// and the expected line and column numbers follow its layout, so a change to it shifts them.
const std::string example = testing::ExampleConfig();

// The example with the first `from` replaced by `to`.
std::string Edited(std::string_view from, std::string_view to) {
  // Works on a copy, so the shared example stays whole for the next case. `from` must occur in it:
  // otherwise find gives npos and replace throws std::out_of_range, so an edit that no longer
  // matches stops the test instead of checking the unedited file. Only the first match changes,
  // which is why some callers include neighbouring line ends or values in `from`.
  std::string text = example;
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Takes the bytes through a real file, so the check opens and reads them as it would a user's.
// Each call has a directory of its own, and the report is returned by value, so nothing in it
// depends on that directory.
CheckReport CheckBytes(const std::string& bytes) {
  TempDirectory directory;
  directory.Write(configFileName, bytes);
  PosixFileSystem files(directory.path());
  return CheckConfig(files);
}

// The closing line expected when a file is there but cannot be opened or read through. A missing
// file has a different closing line, "does not exist; nothing was changed".
const std::string failsToLoad = "QKT.CNF: does not load: a run would end with this failure report";

TEST(CheckTest, ACleanFileExitsZeroWithOneLine) {
  const CheckReport report = CheckBytes(example);
  EXPECT_EQ(report.status, CheckStatus::clean);
  EXPECT_EQ(report.lines, Lines{"QKT.CNF: loads cleanly; a save keeps every value as it is"});
  // Another layout of the same values reads the same and keeps every value: no warning.
  std::string oneLine = example.substr(0, example.rfind('"', example.size() - 4));
  // Joins all lines into one: a line end "\r\n" becomes a space and a comma, so "450" followed by
  // "1.5" reads as "450 ,1.5". The stamp was cut off beforehand and is put back below without a
  // line end.
  for (char& c : oneLine) c = c == '\r' ? ' ' : c == '\n' ? ',' : c;
  EXPECT_EQ(CheckBytes(oneLine + "\"stamp\"").status, CheckStatus::clean);
  // Drops just the final "\r\n": a file that ends right after the stamp's closing quote is still
  // clean.
  EXPECT_EQ(CheckBytes(example.substr(0, example.size() - 2)).status, CheckStatus::clean);
}

TEST(CheckTest, AMissingFileIsALoadFailure) {
  TempDirectory directory;
  PosixFileSystem files(directory.path());
  const CheckReport report = CheckConfig(files);
  EXPECT_EQ(report.status, CheckStatus::loadFails);
  EXPECT_EQ(report.lines,
            (Lines{"QKT.CNF: failure 53 in line# 310: there is no QKT.CNF in this directory (a run "
                   "offers to create it)",
                   "QKT.CNF: does not exist; nothing was changed"}));
  // The check of an empty directory leaves it empty, so the offer to create the file belongs to a
  // run and not to the check.
  EXPECT_EQ(directory.Names(), Lines{});
}

TEST(CheckTest, AFailureNamesItsCodeLocationLineAndColumn) {
  struct Case {
    std::string bytes;
    std::string failure;
  };
  // The example up to the stamp. The file ends with a quote, "\r" and "\n", so size - 4 is the
  // last character inside the stamp, and searching backwards from there skips the closing quote
  // and finds the opening one.
  const std::string cut = example.substr(0, example.rfind('"', example.size() - 4));
  // The column is where reading stopped, counted from 1: "1.5,1.75" has 8 characters, so the end
  // is at column 9, and the open text of 9 characters ends at column 10. A \x1a counts as the end
  // of the file where it stands. Leading blanks are passed over, so the number after two spaces is
  // reported at column 3. The counts are one above their lists' capacity, 11 for 10 and 13 for 12.
  const Case cases[] = {
      {"",
       "QKT.CNF:1:1: failure 62 in line# 320: the file ends where the system file name "
       "should begin"},
      {"\"MAINLINE\"\r\n450\r\n1.5,1.75",
       "QKT.CNF:3:9: failure 62 in line# 340: the file ends "
       "where the cable and in-line equalizer attenuations "
       "should begin"},
      {cut, "QKT.CNF:16:1: failure 62 in line# 690: the file ends where the stamp should begin"},
      {cut + "\"Conf. on",
       "QKT.CNF:16:10: failure 62 in line# 690: the file ends inside the text "
       "of the stamp that begins at line 16, column 1: its closing double "
       "quote is missing"},
      {Edited("450", "\x1a"),
       "QKT.CNF:2:1: failure 62 in line# 330: the file ends where the top "
       "end frequency should begin"},
      {Edited("450", "  1E+39"),
       "QKT.CNF:2:3: failure 6 in line# 330: the number \"1E+39\" of "
       "the top end frequency is too large for a Real"},
      {Edited("\r\n1\r\n8,1.5", "\r\n11\r\n8,1.5"),
       "QKT.CNF:5:1: failure 9 in line# 360: the directional coupler count \"11\" is above the "
       "10 entries its list holds"},
      {Edited("\r\n0\r\n1\r\n\"AMP1\"", "\r\n13\r\n1\r\n\"AMP1\""),
       "QKT.CNF:7:1: failure 9 in line# 410: the tap count \"13\" is above the 12 entries its "
       "list holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    const CheckReport report = CheckBytes(c.bytes);
    EXPECT_EQ(report.status, CheckStatus::loadFails);
    // Comparing the whole list also proves that a load failure brings no warnings with it: the
    // failure and the closing line are all there is.
    EXPECT_EQ(report.lines, (Lines{c.failure, failsToLoad}));
  }
}

TEST(CheckTest, AReadErrorNamesTheFieldAndTheError) {
  testing::OneFileSystem files;  // opens, but cannot be read
  files.bytes = example;
  // The failure comes with the first byte, after a successful open. So the report carries the
  // location of the first field, 320, with line and column, and not 310, which the failures to
  // open carry.
  files.failAt = 0;
  files.readError = EIO;
  const CheckReport report = CheckConfig(files);
  EXPECT_EQ(report.status, CheckStatus::loadFails);
  EXPECT_EQ(report.lines,
            (Lines{"QKT.CNF:1:1: failure 57 in line# 320: reading the system file name failed: "
                   "device input/output error (Input/output error)",
                   failsToLoad}));
}

// What loads but would not come back unchanged from a save.
TEST(CheckTest, WarningsTellWhatASaveWouldNotKeep) {
  struct Case {
    std::string bytes;
    Lines warnings;
  };
  // Exactly as long as the reader's limit for a text. The case that uses it replaces the first
  // line together with its line end, so "450" follows the 255th character directly and is still
  // read as the next field.
  const std::string longText(255, 'x');
  // Numbers are compared as text with what a save would write, so "0450" is reported although its
  // value is unchanged. 0.1 has no exact binary form, and its nearest single-precision value
  // prints as .1000000014901161. An empty field counts as the number 0 and is reported at the
  // place where it would stand, column 3 of "8,,-0". "extra", a line end and \x1a make the 8
  // unread bytes.
  const Case cases[] = {
      {Edited("450", "0450"),
       {"QKT.CNF:2:1: warning: the number \"0450\" of the top end frequency is saved as \"450\""}},
      {Edited("1.5,1.75,1.25,2.25,.5", "1.50,1.75,1.25,2.25,0.1"),
       {"QKT.CNF:3:1: warning: the number \"1.50\" of the cable and in-line equalizer "
        "attenuations is saved as \"1.5\"",
        "QKT.CNF:3:21: warning: the number \"0.1\" of the cable and in-line equalizer "
        "attenuations is saved as \".1000000014901161\""}},
      {Edited("8,1.5,.5", "8,,-0"),
       {"QKT.CNF:6:3: warning: the number \"\" of a directional coupler is saved as \"0\"",
        "QKT.CNF:6:4: warning: the number \"-0\" of a directional coupler is saved as \"0\""}},
      {Edited("\"MAINLINE\"", "MAIN\"LINE"),
       {"QKT.CNF:1:1: warning: the text \"MAIN\\\"LINE\" of the system file name holds a double "
        "quote, which a save writes as an apostrophe"}},
      {Edited("\"AMP1\"", "\"AMP\x1b[2J\x7f\""),
       {"QKT.CNF:9:1: warning: the text \"AMP\\x1B[2J\\x7F\" of an amplifier module's name holds a "
        "control character, which the screens show as a symbol and no key can type"}},
      // The reader stops a text at 255 characters and reads on from there: here the top end
      // frequency follows at once.
      {Edited("\"MAINLINE\"\r\n", longText),
       {"QKT.CNF:1:1: warning: the text \"" + longText +
        "\" of the system file name is cut at 255 characters, the rest read as the next field; "
        "a save keeps the first 254"}},
      {example + "extra\r\n\x1a",
       {"QKT.CNF:17:1: warning: 8 bytes after the stamp's line, never read, which a save "
        "drops"}},
      {example + "\x1a",
       {"QKT.CNF:17:1: warning: 1 byte after the stamp's line, never read, which a save drops"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.warnings.front());
    const CheckReport report = CheckBytes(c.bytes);
    EXPECT_EQ(report.status, CheckStatus::warnings);
    Lines expected = c.warnings;
    // Taken before the summary line is appended, so it counts the warnings alone: two warnings
    // give "with 2 warnings", one gives "with 1 warning".
    const std::size_t n = expected.size();
    expected.push_back("QKT.CNF: loads, with " + std::to_string(n) +
                       (n == 1 ? " warning" : " warnings") +
                       ": a save would not write back what the file holds");
    EXPECT_EQ(report.lines, expected);
  }
}

// The observing load reads exactly as LoadConfig does: the same record, or the same failure.
TEST(CheckTest, TheObservingLoadLoadsAsTheLoaderDoes) {
  // Does nothing but count the calls, so any difference between the two loads below would come
  // from observing itself.
  class Counter final : public FieldObserver {
   public:
    void Collected(const FieldRead&) override { ++fields; }
    void Stopped(const ReadStop&) override { ++stops; }
    int fields = 0;
    int stops = 0;
  };
  const std::string cut = example.substr(0, example.size() - 20);
  // Covers both outcomes: input that loads, such as the example itself or with bytes after its
  // end, and input that fails, such as an empty file or 1E39, which is too large for a Real.
  for (const std::string& bytes : {example, cut, Edited("450", "1E39"), Edited("\"AMP1\"", "AMP1,"),
                                   std::string(), example + "tail", Edited("\r\n", "\n")}) {
    SCOPED_TRACE(bytes);
    Counter counter;
    std::optional<SystemConfig> plain, observed;
    std::optional<Failure> plainFailure, observedFailure;
    try {
      plain = LoadConfigFromBytes(bytes);
    } catch (const Failure& failure) {
      plainFailure = failure;
    }
    try {
      observed = LoadConfigFromBytes(bytes, counter);
    } catch (const Failure& failure) {
      observedFailure = failure;
    }
    // Both pairs are compared for every input. If one load succeeded and the other threw, one
    // optional would be empty and the other not, so that difference shows here too.
    EXPECT_EQ(plain, observed);
    EXPECT_EQ(plainFailure, observedFailure);
    // The observer hears of the stop exactly once, whether the load returned a record or threw.
    EXPECT_EQ(counter.stops, 1);
  }
}

// The program: exit statuses 0, 1 and 3, and not a byte written, whatever the file.
TEST(CheckTest, TheProgramsExitStatusesAndNothingWritten) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;
    int status;
  };
  for (const Case& c :
       {Case{"clean", example, 0}, Case{"missing", std::nullopt, 1},
        Case{"cut", example.substr(0, 30), 1}, Case{"warnings", Edited("450", "450.0"), 3}}) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.bytes) directory.Write(configFileName, *c.bytes);
    // A plain file whose content is no configuration. The clean case still exits with 0, so what a
    // regular backup file holds does not affect the status.
    directory.Write(backupFileName, "old");
    // Taken after the last file is put in place, so any difference found after the run is the
    // program's doing.
    const auto before = testing::Snapshot(directory.path());
    // The program is started here and pointed at the other directory with -C. This one must stay
    // empty too, which shows that nothing is left in the starting directory either.
    TempDirectory elsewhere;
    const testing::Outcome outcome =
        testing::RunConfigProgram(elsewhere.path(), {"-C", directory.path(), "--check"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.out.find("QKT.CNF: "), std::string::npos) << outcome.out;
    // Failures and warnings are part of the report and go to standard output, so standard error
    // stays empty even when the status is 1 or 3.
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(testing::Snapshot(directory.path()), before);
    EXPECT_EQ(elsewhere.Names(), Lines{});
  }
}

// A file operation that fails is told with the system's own words beside the code.
TEST(CheckTest, TheSystemsReasonStandsBesideTheCode) {
  struct Case {
    const char* name;
    std::function<void(const TempDirectory&)> make;
    std::string failure;
  };
  // The system's error decides the code: a directory and a socket count as access refused, 75,
  // while the link loop falls under the general refusal, 51. The system's own words in brackets
  // tell apart cases that share a code.
  const Case cases[] = {
      // Only a regular file is read.
      {"a directory",
       [](const TempDirectory& d) { ::mkdir(d.PathOf(configFileName).c_str(), 0755); },
       "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access refused "
       "(Is a directory)"},
      {"a link to itself",
       [](const TempDirectory& d) { ::symlink(configFileName, d.PathOf(configFileName).c_str()); },
       "QKT.CNF: failure 51 in line# 310: QKT.CNF cannot be opened for reading: the system "
       "refused the file operation (Too many levels of symbolic links)"},
      {"a socket",
       [](const TempDirectory& d) {
         // Binding creates the socket's entry in the directory, and closing the descriptor does
         // not remove it, so it is still there when the check runs.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d.PathOf(configFileName);
         // string::copy adds no terminating zero. The address was zeroed when it was declared, and
         // copying at most one byte less than the array holds keeps a zero at its end.
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(s);
       },
       "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access refused "
       "(Operation not permitted)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    c.make(directory);
    PosixFileSystem files(directory.path());
    const CheckReport report = CheckConfig(files);
    EXPECT_EQ(report.status, CheckStatus::loadFails);
    EXPECT_EQ(report.lines, (Lines{c.failure, failsToLoad}));
  }
  // A refusal that the check's own file system reports, as a run's would.
  TempDirectory directory;
  directory.Write(configFileName, example);
  PosixFileSystem disk(directory.path());
  testing::FaultFileSystem refusing(disk);
  // Refuses the first open for reading although the file is present and readable. Permission bits
  // would not do this reliably, since root may read a file regardless of them.
  refusing.FailAt(testing::FileOperation::openForReading, 0, EACCES);
  EXPECT_EQ(CheckConfig(refusing).lines[0],
            "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access "
            "refused (Permission denied)");
}

// What stands under the backup's name: what keeps a save from making a backup, and a backup
// where "QKT.CNF" is missing.
TEST(CheckTest, TheBackupIsLookedAtToo) {
  const std::string dirWarning =
      "QKTCNF.BAK: warning: is a directory, not a copy of a configuration: no save keeps a "
      "backup while it stands";
  const std::string clean = "QKT.CNF: loads cleanly; a save keeps every value as it is";
  const std::string onlyBackup =
      "QKTCNF.BAK: warning: there is a backup but no QKT.CNF: a run would start from an empty "
      "configuration; copy QKTCNF.BAK to QKT.CNF to go on from the backup";
  const std::string missing =
      "QKT.CNF: failure 53 in line# 310: there is no QKT.CNF in this directory (a run offers to "
      "create it)";
  struct Case {
    const char* name;
    bool config;
    std::function<void(const TempDirectory&)> backup;
    CheckStatus status;
    Lines lines;
  };
  // Builds the sentence for anything under the backup's name that is not a regular file; `what`
  // carries its own article, as in "a named pipe". With "a directory" it would give the same text
  // as dirWarning.
  const auto warning = [](const char* what) {
    return std::string("QKTCNF.BAK: warning: is ") + what +
           ", not a copy of a configuration: no save keeps a backup while it stands";
  };
  // The backup's warning comes before the lines about the configuration. The graver result sets
  // the status: a backup alone gives a warning, but the missing configuration makes it loadFails.
  // Links are judged by what they lead to, so one to a regular file is as good as a backup, while
  // one to nothing is warned of.
  const Case cases[] = {
      {"no backup", true, [](const TempDirectory&) {}, CheckStatus::clean, {clean}},
      {"a backup",
       true,
       [](const TempDirectory& d) { d.Write(backupFileName, example); },
       CheckStatus::clean,
       {clean}},
      {"a link to a backup",
       true,
       [](const TempDirectory& d) {
         // The link's target is relative and is looked up in the link's own directory, so the file
         // must be written there for the link to lead anywhere.
         d.Write("old", example);
         ::symlink("old", d.PathOf(backupFileName).c_str());
       },
       CheckStatus::clean,
       {clean}},
      {"a directory",
       true,
       [](const TempDirectory& d) { ::mkdir(d.PathOf(backupFileName).c_str(), 0755); },
       CheckStatus::warnings,
       {dirWarning, clean}},
      {"a link to nothing",
       true,
       [](const TempDirectory& d) { ::symlink("gone", d.PathOf(backupFileName).c_str()); },
       CheckStatus::warnings,
       {warning("a link to nothing"), clean}},
      {"a named pipe",
       true,
       [](const TempDirectory& d) { ::mkfifo(d.PathOf(backupFileName).c_str(), 0644); },
       CheckStatus::warnings,
       {warning("a named pipe"), clean}},
      {"a backup alone",
       false,
       [](const TempDirectory& d) { d.Write(backupFileName, example); },
       CheckStatus::loadFails,
       {onlyBackup, missing, "QKT.CNF: does not exist; nothing was changed"}},
      {"a directory alone",
       false,
       [](const TempDirectory& d) { ::mkdir(d.PathOf(backupFileName).c_str(), 0755); },
       CheckStatus::loadFails,
       {dirWarning, missing, "QKT.CNF: does not exist; nothing was changed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    if (c.config) directory.Write(configFileName, example);
    c.backup(directory);
    PosixFileSystem files(directory.path());
    const CheckReport report = CheckConfigAndBackup(files);
    EXPECT_EQ(report.status, c.status);
    EXPECT_EQ(report.lines, c.lines);
  }
  // The program's own --check looks in its directory.
  TempDirectory directory;
  directory.Write(configFileName, example);
  ::mkdir(directory.PathOf(backupFileName).c_str(), 0755);
  const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {"--check"});
  EXPECT_EQ(outcome.status, 3);
  // Compared as a whole: each report line ends with one newline, in the order of the report, and
  // nothing else is printed.
  EXPECT_EQ(outcome.out, dirWarning + "\n" + clean + "\n");
}

// Text from the file reaches the terminal only as printable ASCII.
TEST(CheckTest, NoByteOfTheFileReachesTheTerminalAsAControl) {
  // The literal is split after \x9b because a hex escape takes in every hex digit that follows,
  // and the "31" would become part of it.
  const std::string hostile = Edited("\"MAINLINE\"",
                                     "\"\x1b]0;title\x07\x9b"
                                     "31m\xff\"");
  TempDirectory directory;
  // Control bytes also stand after the stamp's line, where they are not read as a field, so both
  // the quoted text and the report on leftover bytes are covered.
  directory.Write(configFileName, hostile + "\x1b[2J\x1a\x80");
  const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {"--check"});
  EXPECT_EQ(outcome.status, 3);
  for (char c : outcome.out) {
    // Where char is signed, \x9b and \xff are negative; as unsigned they are 155 and 255 and
    // clearly fall outside the printable range of 32 to 126.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 32 && byte < 127)) << static_cast<int>(byte);
  }
  // Shows that the bytes are escaped and not dropped: each unprintable one appears as \x and two
  // upper-case hex digits, while printable neighbours such as "]0;title" stay as they are.
  EXPECT_NE(outcome.out.find("\"\\x1B]0;title\\x07\\x9B31m\\xFF\""), std::string::npos)
      << outcome.out;
}

}  // namespace
}  // namespace vantorel
