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
#include "script/check_backup.h"
#include "script/check_config.h"
#include "tests/config/config_test_support.h"
#include "tests/control/program_process.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::TempDirectory;
using Lines = std::vector<std::string>;

// Checks the exact report lines and exit status that a check of a configuration file gives, on
// inputs made by small edits of one valid example of 144 bytes in 16 lines. Some tests write the
// bytes as a real file in a fresh directory and call the check in process, some swap in a file
// system that fails on demand, and some run the built program and compare its output, error stream
// and status. The expected lines and columns follow from the layout of the example, so a change to
// it moves positions throughout. Tests share only constants, and can run in any order.
const std::string example = testing::ExampleConfig();

// The example with the first `from` replaced by `to`.
std::string Edited(std::string_view from, std::string_view to) {
  std::string text = example;
  text.replace(text.find(from), from.size(), to);
  return text;
}

// Takes the bytes through a real file and the POSIX file system, not through a load from memory,
// so opening and reading in blocks are covered too. The directory is new at each call and holds
// nothing else, so no case sees what another one left.
CheckReport CheckBytes(const std::string& bytes) {
  TempDirectory directory;
  directory.Write(configFileName, bytes);
  PosixFileSystem files(directory.path());
  return CheckConfig(files);
}

// The last line of a report on a file that is there but fails to load. A missing file ends with a
// different line, "does not exist; nothing was changed", so this constant does not fit that case.
const std::string failsToLoad = "QKT.CNF: does not load: a run would end with this failure report";

TEST(CheckTest, ACleanFileExitsZeroWithOneLine) {
  const CheckReport report = CheckBytes(example);
  EXPECT_EQ(report.status, ExitStatus::clean);
  EXPECT_EQ(report.lines, Lines{"QKT.CNF: loads cleanly; a save keeps every value as it is"});
  // Another layout of the same values reads the same and keeps every value: no warning.
  std::string oneLine = example.substr(0, example.rfind('"', example.size() - 4));
  // The text before the stamp ends in a line end, so it becomes " ," and the quoted stamp can be
  // appended at once. Each "\r\n" turns into a blank and a comma: "450\r\n1.5" becomes "450 ,1.5".
  // The blank before a comma must not count as part of the value, or this would warn.
  for (char& c : oneLine) c = c == '\r' ? ' ' : c == '\n' ? ',' : c;
  EXPECT_EQ(CheckBytes(oneLine + "\"stamp\"").status, ExitStatus::clean);
  // Without its last two bytes the file ends right at the stamp's closing quote. That quote closes
  // the text, so no line end is needed after it and the load is still clean.
  EXPECT_EQ(CheckBytes(example.substr(0, example.size() - 2)).status, ExitStatus::clean);
}

TEST(CheckTest, AMissingFileIsALoadFailure) {
  TempDirectory directory;
  PosixFileSystem files(directory.path());
  const CheckReport report = CheckConfig(files);
  EXPECT_EQ(report.status, ExitStatus::loadFails);
  EXPECT_EQ(report.lines,
            (Lines{"QKT.CNF: failure 53 in line# 310: there is no QKT.CNF in this directory (a run "
                   "offers to create it)",
                   "QKT.CNF: does not exist; nothing was changed"}));
  // The check must not create the file, although a run offers to.
  EXPECT_EQ(directory.Names(), Lines{});
}

TEST(CheckTest, AFailureNamesItsCodeLocationLineAndColumn) {
  struct Case {
    std::string bytes;
    std::string failure;
  };
  const std::string cut = example.substr(0, example.rfind('"', example.size() - 4));
  // The position is where reading stopped, or where the offending value begins. The end of the
  // file closes a number, so after "1.5,1.75" the failure is at column 9, where the next field
  // should begin; it does not close a text, so "MAINLINE" fails inside its own field. A byte 0x1A
  // ends the file just as its real end does. Blanks before a number are skipped first, which is
  // why "  1E+39" is reported at column 3. A count is refused as soon as it is above what its list
  // holds, at the count's own position.
  const Case cases[] = {
      {"",
       "QKT.CNF:1:1: failure 62 in line# 320: the file ends where the system file name "
       "should begin"},
      {"\"MAINLINE\"\r\n450\r\n1.5,1.75",
       "QKT.CNF:3:9: failure 62 in line# 340: the file ends "
       "where the cable and in-line equalizer attenuations "
       "should begin"},
      {cut, "QKT.CNF:16:1: failure 62 in line# 690: the file ends where the stamp should begin"},
      {"MAINLINE",
       "QKT.CNF:1:9: failure 62 in line# 320: the file ends inside the text of the system file "
       "name that begins at line 1, column 1, before the comma or line end that would close it"},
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
    EXPECT_EQ(report.status, ExitStatus::loadFails);
    // Compares the whole report, so a failure gives exactly two lines and no warning slips in
    // beside it.
    EXPECT_EQ(report.lines, (Lines{c.failure, failsToLoad}));
  }
}

TEST(CheckTest, AReadErrorNamesTheFieldAndTheError) {
  testing::OneFileSystem files;  // opens, but cannot be read
  files.bytes = example;
  // The open succeeds and the first read fails, so the report has a position, 1:1, and names the
  // field being read. A failed open has neither, since no byte has been reached.
  files.failAt = 0;
  files.readError = EIO;
  const CheckReport report = CheckConfig(files);
  EXPECT_EQ(report.status, ExitStatus::loadFails);
  EXPECT_EQ(report.lines,
            (Lines{"QKT.CNF:1:1: failure 57 in line# 320: reading the system file name failed: "
                   "device input/output error (Input/output error)",
                   failsToLoad}));
}

// A number that a save only spells in the file's own form reads back as the same Real: no
// warning, whatever its text.
TEST(CheckTest, ANumberSpeltOtherwiseIsNoWarning) {
  // Several of these are 450 in another form: &H1C2 is 256 + 192 + 2 and &o702 is 448 + 2. Others
  // are different values that still survive a save: 1E-50 is too small for a Real and becomes 0,
  // and an empty field reads as 0 as well. The tab is harmless here because it follows the number;
  // before the number it makes the field read as 0 and gives a warning.
  for (const char* spelling : {"9.99", "0450", "450.0", "+450", "4.5E2", "4.5d+2", "&H1C2", "&o702",
                               "0.1", "1E-50", "0", "-0", "000", "&H0", "", "450\t"}) {
    SCOPED_TRACE(spelling);
    EXPECT_EQ(CheckBytes(Edited("450", spelling)).lines,
              Lines{"QKT.CNF: loads cleanly; a save keeps every value as it is"});
  }
  const std::string spelt = Edited("1.5,1.75,1.25,2.25,.5", "1.50,1.750,1.25E0,2.25,0.50");
  EXPECT_EQ(CheckBytes(spelt).status, ExitStatus::clean);
}

// Whether a save changes a number field is told from the load's own reading of it, and agrees
// with the warning that reads it again to tell how.
TEST(CheckTest, ASaveChangesANumberFieldExactlyWhereItsWarningSaysSo) {
  // Counts the spellings that got past the load. Without it, a loader that refused every spelling
  // would skip all the comparisons below and the test would still pass.
  int loaded = 0;
  for (const char* spelling : {"450",
                               "450\t",
                               "\t",
                               "",
                               "N/A",
                               "\t450",
                               "1E",
                               "1.5dB",
                               "1E99",
                               "1D400",
                               "12345678901234567890",
                               "0000000000000000000000",
                               "&H",
                               "&H1FFFFF",
                               "&o",
                               "-",
                               ".",
                               "1E-50",
                               "+.5",
                               "&HFFFF",
                               "&HFFFFF"}) {
    SCOPED_TRACE(spelling);
    TempDirectory directory;
    directory.Write(configFileName, Edited("\r\n450\r\n", std::string("\r\n") + spelling + "\r\n"));
    PosixFileSystem files(directory.path());
    const ObservedLoad load = ObserveLoad(files);
    if (load.failure) continue;  // such as an overflow: nothing to save
    ++loaded;
    std::size_t changed = 0;
    // Two separate ways to the same answer: this one asks about each field as the load collected
    // it, the next one counts the warnings that claim a change. For "450" both give 0; for "1E",
    // which reads as 0 and is saved as "0", both give 1.
    for (const CollectedField& field : load.fields) changed += SaveChangesField(field) ? 1 : 0;
    std::size_t warned = 0;
    for (const Warning& warning : Warnings(load)) warned += warning.saveChanges ? 1 : 0;
    EXPECT_EQ(changed, warned);
    // Only one field was edited, so a count of 2 would mean that an untouched field of the example
    // is taken for changed.
    EXPECT_LE(changed, 1u);
  }
  // There are 21 spellings, so at most three may fail to load.
  EXPECT_GE(loaded, 18);
}

// What loads but would not come back unchanged from a save.
TEST(CheckTest, WarningsTellWhatASaveWouldNotKeep) {
  struct Case {
    std::string bytes;
    Lines warnings;
    // Picks the ending of the summary line. It is false only for the control character, which a
    // save writes back unchanged: that warning is about the screens and the keyboard, not about a
    // loss.
    bool saveChanges = true;
  };
  const std::string longText(255, 'x');
  const std::string number = "QKT.CNF:2:1: warning: the number \"";
  const std::string notTaken =
      "\" of the top end frequency is one a load does not take (more than 18 digits, an "
      "exponent out of range, more than 16 bits after &): a save writes \"0\"";
  // The expected texts follow from how far the number reaches. In "1.5dB" the number is "1.5", but
  // the "d" right after it starts an exponent without digits, so the value is 0 and not 1.5;
  // "1E2x" has its digits and keeps 100. "1234567890123456789" has 19 digits, one above the limit,
  // and &H10000 needs 17 bits. Columns count from the start of the line: in "8,N/A,-" the fields
  // begin at 1, 3 and 7. The tail "extra\r\n\x1a" is 5 + 2 + 1 = 8 bytes.
  const Case cases[] = {
      {Edited("450", "450abc"),
       {number + "450abc\" of the top end frequency holds more than a number (\"abc\" after "
                 "\"450\"): a save writes \"450\""}},
      {Edited("8,1.5,.5", "8,1.5dB,.5"),
       {"QKT.CNF:6:3: warning: the number \"1.5dB\" of a directional coupler holds more than a "
        "number (\"dB\" after \"1.5\"); a load takes its \"d\" for an exponent without digits "
        "and reads the field as 0, not 1.5: a save writes \"0\""}},
      {Edited("450", "1E"),
       {number + "1E\" of the top end frequency holds more than a number (\"E\" after \"1\"); a "
                 "load takes its \"E\" for an exponent without digits and reads the field as 0, "
                 "not 1: a save writes \"0\""}},
      {Edited("450", "-2.5e+x"),
       {number + "-2.5e+x\" of the top end frequency holds more than a number (\"e+x\" after "
                 "\"-2.5\"); a load takes its \"e\" for an exponent without digits and reads the "
                 "field as 0, not -2.5: a save writes \"0\""}},
      // With the exponent's digits the number reads as it stands.
      {Edited("450", "1E2x"),
       {number + "1E2x\" of the top end frequency holds more than a number (\"x\" after "
                 "\"1E2\"): a save writes \"100\""}},
      {Edited("450", "1234567890123456789x"),
       {number + "1234567890123456789x\" of the top end frequency holds more than a number "
                 "(\"x\" after \"1234567890123456789\"), and \"1234567890123456789\" is one a "
                 "load does not take (more than 18 digits, an exponent out of range, more than "
                 "16 bits after &): a save writes \"0\""}},
      {Edited("8,1.5,.5", "8,N/A,-"),
       {"QKT.CNF:6:3: warning: the field \"N/A\" of a directional coupler holds no number: a save "
        "writes \"0\"",
        "QKT.CNF:6:7: warning: the field \"-\" of a directional coupler holds no number: a save "
        "writes \"0\""}},
      // A tab is no blank to the reader: this field reads as 0.
      {Edited("450", "\t450"),
       {"QKT.CNF:2:1: warning: the field \"\\x09450\" of the top end frequency holds no number: "
        "a save writes \"0\""}},
      {Edited("450", "1234567890123456789"), {number + "1234567890123456789" + notTaken}},
      {Edited("450", "1E400"), {number + "1E400" + notTaken}},
      {Edited("450", "&H10000"), {number + "&H10000" + notTaken}},
      {Edited("\"MAINLINE\"", "MAIN\"LINE"),
       {"QKT.CNF:1:1: warning: the text \"MAIN\\\"LINE\" of the system file name holds a double "
        "quote, which a save writes as an apostrophe"}},
      {Edited("\"AMP1\"", "\"AMP\x1b[2J\x7f\""),
       {"QKT.CNF:9:1: warning: the text \"AMP\\x1B[2J\\x7F\" of an amplifier module's name holds a "
        "control character, which the screens show as a symbol and no key can type"},
       false},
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
    EXPECT_EQ(report.status, ExitStatus::warnings);
    Lines expected = c.warnings;
    const std::size_t n = expected.size();
    // Builds the last line from the number of expected warnings, singular or plural, so a case
    // lists only its warnings. The mark before the second half differs too: a colon where the save
    // loses something, a semicolon where it does not.
    expected.push_back("QKT.CNF: loads, with " + std::to_string(n) +
                       (n == 1 ? " warning" : " warnings") +
                       (c.saveChanges ? ": a save would not write back what the file holds"
                                      : "; a save keeps every value as it is"));
    EXPECT_EQ(report.lines, expected);
  }
}

// NUL bytes where content should be, as a crash or a full disk leaves a file: one warning, at
// the first of them, says the file may be damaged; the fields that hold them are told of by it
// alone, and what a save would not keep of them still counts.
TEST(CheckTest, NulBytesInThePartReadSayTheFileMayBeDamaged) {
  const auto damaged = [](const std::string& where, const std::string& count) {
    return "QKT.CNF:" + where + ": warning: the file may be damaged: the part a load reads holds " +
           count + " (code 0), the first here";
  };
  const std::string keeps = "QKT.CNF: loads, with 1 warning; a save keeps every value as it is";
  std::string zeroedTail = example;
  zeroedTail.replace(zeroedTail.size() - 60, 60, 60, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    ExitStatus status;
    Lines lines;
  };
  // Strings with a NUL inside are built with an explicit length, since a construction from the
  // pointer alone would stop at the NUL. In the case of 20000 bytes each field takes 255 of them,
  // the most a text can hold: 22 fields make 5610, the load stops at column 5611, and 20000 - 5610
  // = 14390 bytes are left over. 144 bytes are fewer than 255, so there the first field is still
  // open when the file ends. The NUL after "AB\r\nC" is at 2:2 because a line end inside a quoted
  // text also starts a new line.
  const Case cases[] = {
      {"a file of NUL bytes",
       std::string(example.size(), '\0'),
       ExitStatus::loadFails,
       {damaged("1:1", "144 NUL bytes"),
        "QKT.CNF:1:145: failure 62 in line# 320: the file ends inside the text of the system file "
        "name that begins at line 1, column 1, before the comma or line end that would close it",
        failsToLoad}},
      {"a zeroed tail",
       zeroedTail,
       ExitStatus::loadFails,
       {damaged("12:3", "60 NUL bytes"),
        "QKT.CNF:12:63: failure 62 in line# 570: the file ends where the default feeder and trunk "
        "levels should begin",
        failsToLoad}},
      {"NUL bytes enough for every field",
       std::string(20000, '\0'),
       ExitStatus::warnings,
       {damaged("1:1", "5610 NUL bytes"),
        "QKT.CNF:1:5611: warning: 14390 bytes after the stamp's line, never read, which a save "
        "drops",
        "QKT.CNF: loads, with 2 warnings: a save would not write back what the file holds"}},
      {"one in a text of two lines",
       Edited("\"MAINLINE\"", std::string("\"AB\r\nC\0D\"", 9)),
       ExitStatus::warnings,
       {damaged("2:2", "1 NUL byte"), keeps}},
      {"one in a number",
       Edited("450", std::string("45\0", 3)),
       ExitStatus::warnings,
       {damaged("2:3", "1 NUL byte"),
        "QKT.CNF: loads, with 1 warning: a save would not write back what the file holds"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = CheckBytes(c.bytes);
    EXPECT_EQ(report.status, c.status);
    // The damage warning comes first, even before a failure, and takes the place of the warnings
    // about the single fields: the NUL in "45\0" gives no second line about the number.
    EXPECT_EQ(report.lines, c.lines);
  }
}

// The program's --check on what it used to tell untruly: a number a save only spells otherwise,
// a control character, a file of NUL bytes.
TEST(CheckTest, TheProgramTellsWhatASaveWouldDo) {
  struct Case {
    const char* name;
    std::string bytes;
    int status;
    std::string out;
  };
  // The last element is the whole standard output, each report line ended by "\n". The exit status
  // is 0 for a clean file, 1 for one that does not load and 3 for one that loads with warnings.
  const Case cases[] = {
      {"9.99", Edited("450", "9.99"), 0,
       "QKT.CNF: loads cleanly; a save keeps every value as it is\n"},
      {"a control character", Edited("\"AMP1\"", "\"AMP\x07\""), 3,
       "QKT.CNF:9:1: warning: the text \"AMP\\x07\" of an amplifier module's name holds a control "
       "character, which the screens show as a symbol and no key can type\n"
       "QKT.CNF: loads, with 1 warning; a save keeps every value as it is\n"},
      {"NUL bytes", std::string(example.size(), '\0'), 1,
       "QKT.CNF:1:1: warning: the file may be damaged: the part a load reads holds 144 NUL bytes "
       "(code 0), the first here\n"
       "QKT.CNF:1:145: failure 62 in line# 320: the file ends inside the text of the system file "
       "name that begins at line 1, column 1, before the comma or line end that would close it\n" +
           failsToLoad + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    directory.Write(configFileName, c.bytes);
    const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {"--check"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    // Warnings and failures are part of the report and go to standard output; the error stream
    // stays empty even when the status is not 0.
    EXPECT_EQ(outcome.err, "");
  }
}

// The observing load reads exactly as LoadConfig does: the same record, or the same failure.
TEST(CheckTest, TheObservingLoadLoadsAsTheLoaderDoes) {
  class Counter final : public FieldObserver {
   public:
    void Collected(const FieldRead&) override { ++fields; }
    void Stopped(const ReadStop&) override { ++stops; }
    int fields = 0;
    int stops = 0;
  };
  // Ends inside the stamp, so the load fails at its very last field, after all the others have
  // been read.
  const std::string cut = example.substr(0, example.size() - 20);
  // Mixes inputs that load with inputs that throw: an end inside the stamp, an overflow, an empty
  // file. The comparison therefore covers the failure path as well as the record.
  for (const std::string& bytes : {example, cut, Edited("450", "1E39"), Edited("\"AMP1\"", "AMP1,"),
                                   std::string(), example + "tail", Edited("\r\n", "\n")}) {
    SCOPED_TRACE(bytes);
    Counter counter;
    // A load that throws leaves its record empty, and one that succeeds leaves its failure empty.
    // Comparing both pairs thus also catches the case where one load succeeds and the other fails.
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
    EXPECT_EQ(plain, observed);
    EXPECT_EQ(plainFailure, observedFailure);
    // The end of reading is reported exactly once for each load, also when the load throws. An
    // observer can rely on it to learn where reading stopped.
    EXPECT_EQ(counter.stops, 1);
  }
}

// The program: exit statuses 0, 1 and 3, and not a byte written, whatever the file.
TEST(CheckTest, TheProgramsExitStatusesAndNothingWritten) {
  struct Case {
    const char* what;
    // Without a value no file is written, which makes the case of the missing file; an empty
    // string would make an empty file instead.
    std::optional<std::string> bytes;
    int status;
  };
  for (const Case& c :
       {Case{"clean", example, 0}, Case{"missing", std::nullopt, 1},
        Case{"cut", example.substr(0, 30), 1}, Case{"warnings", Edited("450", "450x"), 3}}) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    if (c.bytes) directory.Write(configFileName, *c.bytes);
    // Gives the snapshot a second file that must stay untouched. Its text is no configuration, yet
    // the clean case still exits with 0: a regular file under the backup's name is not read for
    // its content.
    directory.Write(backupFileName, "old");
    const auto before = testing::Snapshot(directory.path());
    TempDirectory elsewhere;
    // The program starts in one directory and is pointed at another with -C. That the first stays
    // empty shows that nothing is written to the working directory either.
    const testing::Outcome outcome =
        testing::RunConfigProgram(elsewhere.path(), {"-C", directory.path(), "--check"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.out.find("QKT.CNF: "), std::string::npos) << outcome.out;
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
  // None of these gets as far as a byte of content, so the lines have no position. The refusals
  // share code 75 or 51 between different causes; the words in brackets tell them apart, and for
  // the socket they name the kind of file, not a system error.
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
         // Binding a local socket to a path creates an entry in the directory, and closing the
         // socket does not remove it, so it is still there when the check runs.
         const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         const std::string path = d.PathOf(configFileName);
         // copy adds no terminating zero. The address was zeroed above and the last byte is left
         // out of the copy, so the path always ends in one.
         path.copy(address.sun_path, sizeof address.sun_path - 1);
         ::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
         ::close(s);
       },
       "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access refused "
       "(a socket, not a regular file)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDirectory directory;
    c.make(directory);
    PosixFileSystem files(directory.path());
    const CheckReport report = CheckConfig(files);
    EXPECT_EQ(report.status, ExitStatus::loadFails);
    EXPECT_EQ(report.lines, (Lines{c.failure, failsToLoad}));
  }
  // A refusal that the check's own file system reports, as a run's would.
  TempDirectory directory;
  directory.Write(configFileName, example);
  PosixFileSystem disk(directory.path());
  // Wraps the real disk and refuses the open itself, so the result does not depend on file
  // permissions, which do not stop a test run by root.
  testing::FaultFileSystem refusing(disk);
  refusing.FailAt(testing::FileOperation::openForReading, 0, EACCES);
  EXPECT_EQ(CheckConfig(refusing).lines[0],
            "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access "
            "refused (Permission denied)");
}

// What stands under the backup's name: what keeps a save from making a backup, and a backup
// where "QKT.CNF" is missing.
TEST(CheckTest, TheBackupIsLookedAtToo) {
  // The same sentence that the lambda below makes for other kinds of file, written out because two
  // cases and the run of the program at the end use it.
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
    ExitStatus status;
    Lines lines;
  };
  const auto warning = [](const char* what) {
    return std::string("QKTCNF.BAK: warning: is ") + what +
           ", not a copy of a configuration: no save keeps a backup while it stands";
  };
  // The status is the worse of the two findings: a clean configuration beside a directory gives
  // warnings, and a missing configuration gives a load failure whatever the backup is. The
  // backup's line comes first. A link is followed, so one that leads to a regular file counts as a
  // backup and one that leads nowhere does not. A directory alone gets the warning about its kind
  // and not the advice to copy it.
  const Case cases[] = {
      {"no backup", true, [](const TempDirectory&) {}, ExitStatus::clean, {clean}},
      {"a backup",
       true,
       [](const TempDirectory& d) { d.Write(backupFileName, example); },
       ExitStatus::clean,
       {clean}},
      {"a link to a backup",
       true,
       [](const TempDirectory& d) {
         // The link's target is relative, so it is found in the same directory where this file is
         // written.
         d.Write("old", example);
         ::symlink("old", d.PathOf(backupFileName).c_str());
       },
       ExitStatus::clean,
       {clean}},
      {"a directory",
       true,
       [](const TempDirectory& d) { ::mkdir(d.PathOf(backupFileName).c_str(), 0755); },
       ExitStatus::warnings,
       {dirWarning, clean}},
      {"a link to nothing",
       true,
       [](const TempDirectory& d) { ::symlink("gone", d.PathOf(backupFileName).c_str()); },
       ExitStatus::warnings,
       {warning("a link to nothing"), clean}},
      {"a named pipe",
       true,
       [](const TempDirectory& d) { ::mkfifo(d.PathOf(backupFileName).c_str(), 0644); },
       ExitStatus::warnings,
       {warning("a named pipe"), clean}},
      {"a backup alone",
       false,
       [](const TempDirectory& d) { d.Write(backupFileName, example); },
       ExitStatus::loadFails,
       {onlyBackup, missing, "QKT.CNF: does not exist; nothing was changed"}},
      {"a directory alone",
       false,
       [](const TempDirectory& d) { ::mkdir(d.PathOf(backupFileName).c_str(), 0755); },
       ExitStatus::loadFails,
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
  // The same state as the case "a directory" above, now through the program: this shows that
  // --check uses the check that covers the backup too, and that the warning reaches the exit
  // status.
  directory.Write(configFileName, example);
  ::mkdir(directory.PathOf(backupFileName).c_str(), 0755);
  const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {"--check"});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(outcome.out, dirWarning + "\n" + clean + "\n");
}

// Text from the file reaches the terminal only as printable ASCII.
TEST(CheckTest, NoByteOfTheFileReachesTheTerminalAsAControl) {
  // The literal is split after \x9b because a hex escape takes every hex digit that follows, and
  // "31" would be read as part of it. The name holds an escape sequence, an 8-bit control byte and
  // 0xFF.
  const std::string hostile = Edited("\"MAINLINE\"",
                                     "\"\x1b]0;title\x07\x9b"
                                     "31m\xff\"");
  TempDirectory directory;
  // The bytes after the stamp are hostile as well. They are only counted in the report, not
  // quoted.
  directory.Write(configFileName, hostile + "\x1b[2J\x1a\x80");
  const testing::Outcome outcome = testing::RunConfigProgram(directory.path(), {"--check"});
  EXPECT_EQ(outcome.status, 3);
  for (char c : outcome.out) {
    // Plain char may be signed, and then 0x9B would be negative; the cast makes the range test the
    // same on every platform.
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(c == '\n' || (byte >= 32 && byte < 127)) << static_cast<int>(byte);
  }
  // The bytes must appear in escaped form. Without this, a report that just dropped them would
  // pass the loop above.
  EXPECT_NE(outcome.out.find("\"\\x1B]0;title\\x07\\x9B31m\\xFF\""), std::string::npos)
      << outcome.out;
}

}  // namespace
}  // namespace vantorel
