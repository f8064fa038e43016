// The commands for scripts in process, on a temporary directory: each change checked first and
// all of them made in one save or none, the file compared byte for byte; the exit statuses and
// messages; texts through the code page; KEY=VALUE lines and JSON that read back to the same
// record; the diff; the restore; a failing step of the save at every place.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/rescue_file.h"
#include "console/code_page.h"
#include "control/options.h"
#include "script/run_lock.h"
#include "script/script.h"
#include "tests/control/program_process.h"
#include "tests/control/script_records.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::ExampleRecord;
using testing::FaultFileSystem;
using testing::FileOperation;
using testing::FullRecord;
using testing::RandomRecord;
using testing::Saved;
using testing::SavedToday;
using testing::Snapshot;
using testing::TempDirectory;
using Names = std::vector<std::string>;

constexpr Date today = testing::scriptDay;
// What a first save that failed says of the backup it took back.
const std::string noBackupMade =
    "vantorel-config: QKTCNF.BAK was not made: the first save failed, and the next one makes it\n";

ScriptOutcome RunIn(const TempDirectory& directory, std::vector<std::string_view> arguments,
                    const TextEncoding& encoding = {}, FileSystem* through = nullptr,
                    const std::string& input = {}) {
  return testing::RunScript(directory, arguments, {input, encoding, through});
}

class ScriptTest : public ::testing::Test {
 protected:
  ScriptTest() { directory.Write(configFileName, ExampleConfig()); }
  TempDirectory directory;
};

// Each key kind with good values, stored as the dialogue stores them, and bad ones, which leave
// the directory exactly as it was.
TEST_F(ScriptTest, ValuesOfEveryKindAreStoredOrRefusedLeavingTheFileAsItWas) {
  struct Good {
    std::string change;
    void (*expect)(SystemConfig&);
  };
  for (const Good& c : std::vector<Good>{
           {"topEndFrequency=550", [](SystemConfig& r) { r.topEndFrequency = 550; }},
           {"topEndFrequency= &H1F ", [](SystemConfig& r) { r.topEndFrequency = 31; }},
           {"atten500P3Ch2=1D-1", [](SystemConfig& r) { r.atten500P3Ch2 = 0.1f; }},
           {"dcs.1.hiLoss=-2.5E0", [](SystemConfig& r) { r.dcs[1].hiLoss = -2.5f; }},
           {"ampModules.1.number=7", [](SystemConfig& r) { r.ampModules[1].number = 7; }},
           {"dcCount=0", [](SystemConfig& r) { r.dcCount = 0; }},
           {"systemFile=NORTH, ZONE 2", [](SystemConfig& r) { r.systemFile = "NORTH, ZONE 2"; }},
           {"systemFile=\"  A\\x01\\\\B \"", [](SystemConfig& r) { r.systemFile = "  A\x01\\B "; }},
           {"systemFile=", [](SystemConfig& r) { r.systemFile = ""; }},
           {"systemFile=" + std::string(254, 'x'),
            [](SystemConfig& r) { r.systemFile = std::string(254, 'x'); }},
       }) {
    SCOPED_TRACE(c.change);
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    const ScriptOutcome outcome = RunIn(here, {"--set", c.change});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
    SystemConfig expected = ExampleRecord();
    c.expect(expected);
    EXPECT_EQ(here.Read(configFileName), SavedToday(expected));
    EXPECT_EQ(here.Read(backupFileName), ExampleConfig());
  }
  struct Bad {
    std::string change;
    int status;
    std::string err;
  };
  const std::string unchanged = "; QKT.CNF is unchanged\n";
  for (const Bad& c : std::vector<Bad>{
           {"topEndFrequency=4x", 2, "topEndFrequency: not a number ('4x')"},
           {"topEndFrequency=1,5", 2, "topEndFrequency: not a number ('1,5')"},
           {"topEndFrequency=", 2, "topEndFrequency: an empty value is no number ('')"},
           {"topEndFrequency=1E39", 2,
            "topEndFrequency: beyond the range of a single-precision number ('1E39')"},
           {"dcCount=11", 2, "dcCount: a count must be a whole number from 0 to 10 ('11')"},
           {"dcCount=1.5", 2, "dcCount: a count must be a whole number from 0 to 10 ('1.5')"},
           {"systemFile=A\"B", 2,
            "systemFile: a double quote, which the file cannot hold in a text ('A\\\"B')"},
           {"systemFile=A\tB", 2,
            "systemFile: a raw control character (write it as \\x09 inside double quotes) "
            "('A\\x09B')"},
           {"systemFile=\"A\\x1AB\"", 2,
            "systemFile: a control-Z, which ends the file where it stands: no text can hold it "
            "('\\\"A\\\\x1AB\\\"')"},
           {"systemFile=A\x1A"
            "B",
            2,
            "systemFile: a control-Z, which ends the file where it stands: no text can hold it "
            "('A\\x1AB')"},
           {"systemFile=\"A\\x00B\"", 2,
            "systemFile: a NUL byte, which a load takes for a damaged file ('\\\"A\\\\x00B\\\"')"},
           {"topEndFrequency=1E-50", 2,
            "topEndFrequency: too small for a single-precision number, which would hold it as 0 "
            "('1E-50')"},
           {"systemFile=\"AB", 2,
            "systemFile: a quoted value must end in its closing double quote ('\\\"AB')"},
           {"systemFile=\"A\\qB\"", 2,
            "systemFile: an unknown escape (a quoted value knows \\\\, \\\" and \\xNN) "
            "('\\\"A\\\\qB\\\"')"},
           {"systemFile=" + std::string(255, 'x'), 2,
            "systemFile: longer than the 254 characters that the file reads back whole ('" +
                std::string(80, 'x') + "...')"},
           {"stampLine=x", 2, "stampLine: every save writes the stamp; it cannot be set"},
           {"topEndFrequncy=5", 2, "topEndFrequncy: unknown key; the nearest is topEndFrequency"},
           {"taps.13.value=5", 2, "taps.13.value: no such key: taps are numbered 1 to 12"},
           {"topEndFrequency", 2, "topEndFrequency: a change must be KEY=VALUE"},
           {"taps.1.value=5", 4,
            "taps.1.value: no such entry: tapCount is 0; raise tapCount in the same command"},
           {"dcs.2.value=5", 4,
            "dcs.2.value: no such entry: dcCount is 1; raise dcCount in the same command"},
       }) {
    SCOPED_TRACE(c.change);
    const auto before = Snapshot(directory.path());
    // A bad change spoils the good one given with it.
    const ScriptOutcome outcome = RunIn(directory, {"--set", "topEndFrequency=600", c.change});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "vantorel-config: " + c.err + unchanged);
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

// A count that is no whole number, which an old file may hold, loads back onto that file as no
// change, and is refused as a change.
TEST_F(ScriptTest, AFractionalCountThatTheFileHoldsIsNoChange) {
  std::string file = ExampleConfig();
  file.replace(file.find("\r\n1\r\n8,"), 5, "\r\n1.5\r\n");
  directory.Write(configFileName, file);
  ASSERT_EQ(LoadConfigFromBytes(file).dcCount, 1.5f);
  const auto before = Snapshot(directory.path());
  const ScriptOutcome keys = RunIn(directory, {"--print=keys"});
  EXPECT_NE(keys.out.find("\ndcCount=1.5\n"), std::string::npos);
  EXPECT_EQ(RunIn(directory, {"--load", "-"}, TextEncoding(), nullptr, keys.out).status, 0);
  EXPECT_EQ(Snapshot(directory.path()), before);
  const ScriptOutcome refused = RunIn(directory, {"--set", "dcCount=2.5"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err,
            "vantorel-config: dcCount: a count must be a whole number from 0 to 10 ('2.5'); "
            "QKT.CNF is unchanged\n");
  EXPECT_EQ(Snapshot(directory.path()), before);
}

TEST_F(ScriptTest, ACountRaisedInTheSameCommandBringsItsEntriesInUse) {
  for (const std::vector<std::string_view>& order :
       {std::vector<std::string_view>{"--set", "tapCount=2", "taps.2.hiLoss2Port=1.5"},
        {"--set", "taps.2.hiLoss2Port=1.5", "tapCount=2"}}) {
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    EXPECT_EQ(RunIn(here, order).status, 0);
    SystemConfig expected = ExampleRecord();
    expected.tapCount = 2;
    expected.taps[2].hiLoss2Port = 1.5f;
    EXPECT_EQ(here.Read(configFileName), SavedToday(expected));
  }
}

// Setting what the file holds (compared as stored values) saves nothing: no stamp, no backup,
// the file's bytes and time untouched.
TEST_F(ScriptTest, AChangeToWhatTheFileHoldsSavesNothing) {
  const auto before = Snapshot(directory.path());
  for (const std::vector<std::string_view>& arguments : {
           std::vector<std::string_view>{"--set", "topEndFrequency=450.0", "dcs.1.loLoss=.5"},
           {"--set", "topEndFrequency=&H1C2", "systemFile= MAINLINE "},
           {"--set", "-v", "dcs.1.loLoss=5E-1", "ampModules.1.name=\"AMP1\""},
       }) {
    const ScriptOutcome outcome = RunIn(directory, arguments);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out + outcome.err, "");
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

TEST_F(ScriptTest, ADryRunShowsTheChangesAndVerboseShowsThemMade) {
  const auto before = Snapshot(directory.path());
  const std::string changes =
      "-systemFile=MAINLINE\n+systemFile=\"NORTH, 2\"\n-dcCount=1\n+dcCount=2\n"
      "+dcs.2.value=3\n+dcs.2.hiLoss=0\n+dcs.2.loLoss=0\n";
  const std::vector<std::string_view> change = {"systemFile=NORTH, 2", "dcCount=2",
                                                "dcs.2.value=3"};
  std::vector<std::string_view> dryRun = {"--set", "-n"};
  dryRun.insert(dryRun.end(), change.begin(), change.end());
  ScriptOutcome outcome = RunIn(directory, dryRun);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, changes);
  EXPECT_EQ(Snapshot(directory.path()), before);
  std::vector<std::string_view> verbose = {"--set", "--verbose"};
  verbose.insert(verbose.end(), change.begin(), change.end());
  outcome = RunIn(directory, verbose);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, changes);
  EXPECT_EQ(RunIn(directory, {"--diff"}).out, changes);
  EXPECT_EQ(RunIn(directory, {"--diff"}).status, 1);
}

TEST_F(ScriptTest, LoadReadsKeyLinesWithCommentsAndNamesTheLineOfARefusal) {
  directory.Write("changes",
                  "# raise the top end\n\n  topEndFrequency = 550\r\nstampLine=Conf. on x\n"
                  "tapCount=1\ntaps.1.value=4\n");
  EXPECT_EQ(RunIn(directory, {"--load", "changes"}).status, 0);
  SystemConfig expected = ExampleRecord();
  expected.topEndFrequency = 550;
  expected.tapCount = 1;
  expected.taps[1].value = 4;
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));

  const auto before = Snapshot(directory.path());
  ScriptOutcome outcome = RunIn(directory, {"--load", "-"}, TextEncoding(), nullptr,
                                "topEndFrequency=1\nbad line\ntaps.2.value=1\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "vantorel-config: standard input:2: bad line: a change must be KEY=VALUE; QKT.CNF is "
            "unchanged\n");
  outcome = RunIn(directory, {"--load", "-"}, TextEncoding(), nullptr,
                  std::string(maxRequestBytes + 1, '#'));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "vantorel-config: standard input: cannot be read: larger than 1 MB (1048576 bytes), "
            "the most a file of changes may hold; QKT.CNF is unchanged\n");
  outcome = RunIn(directory, {"--load=missing"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "vantorel-config: missing: cannot be read: No such file or directory; QKT.CNF is "
            "unchanged\n");
  EXPECT_EQ(Snapshot(directory.path()), before);
}

TEST(ScriptFileTest, AMissingFileIsMadeOnlyWithCreate) {
  TempDirectory directory;
  ScriptOutcome outcome = RunIn(directory, {"--set", "topEndFrequency=550"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "vantorel-config: QKT.CNF: failure 53 in line# 310: there is no QKT.CNF in this "
            "directory (a run offers to create it); --create makes a new one; QKT.CNF is "
            "unchanged\n");
  EXPECT_EQ(directory.Names(), Names{});
  outcome = RunIn(directory, {"--set", "--create", "topEndFrequency=0"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(directory.Read(configFileName), SavedToday(SystemConfig{}));
  EXPECT_EQ(directory.Names(), (Names{".QKT.CNF.history", configFileName}));
}

// The example file with `from` written as `to`.
std::string ExampleWith(std::string_view from, std::string_view to) {
  std::string file = ExampleConfig();
  return file.replace(file.find(from), from.size(), to);
}

// Settings that a save would change: an unquoted text holding a quote (written with an
// apostrophe), number fields that a save writes as "0" and "12".
std::string QuotedText() {
  return ExampleWith("\"AMP1\"", "AM\"P1");
}
std::string NoNumber() {
  return ExampleWith("48,40", "48,N/A");
}

// What keeps a whole command from saving: a setting in the file that a save would change behind
// the script's back, another run holding the lock. Either leaves the directory as it was.
TEST(ScriptRefusalTest, ARefusedCommandLeavesTheDirectoryAsItWas) {
  struct Case {
    std::string file;
    bool locked;
    int status;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {QuotedText(), false, 3,
            "vantorel-config: QKT.CNF: a save would change ampModules.1.name, which this command "
            "does not name (--check tells more); QKT.CNF is unchanged\n"},
           {NoNumber(), false, 3,
            "vantorel-config: QKT.CNF: a save would change feederLevelLo, which this command "
            "does not name (--check tells more); QKT.CNF is unchanged\n"},
           {ExampleWith("12,10", "12dB,10"), false, 3,
            "vantorel-config: QKT.CNF: a save would change tapPortMinHi, which this command "
            "does not name (--check tells more); QKT.CNF is unchanged\n"},
           {ExampleConfig(), true, 5,
            "vantorel-config: QKT.CNF: failure 75 in line# 310: another run holds the lock of this "
            "directory; QKT.CNF is unchanged\n"},
       }) {
    TempDirectory directory;
    directory.Write(configFileName, c.file);
    PosixFileSystem dialogueFiles(directory.path());
    DirectoryLock dialogue(dialogueFiles, configFileName);
    if (c.locked) {
      ASSERT_FALSE(dialogue.Take());
    }
    const auto before = Snapshot(directory.path());
    const ScriptOutcome outcome = RunIn(directory, {"--set", "-v", "topEndFrequency=1"});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, "");
    // A refusal by the lock is followed by the line that names the run holding it.
    EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err);
    EXPECT_EQ(outcome.err.substr(c.err.size()).starts_with("vantorel-config: another run ("),
              c.locked);
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

// A setting that a save would change is no refusal where the command itself sets it, or where
// --restore replaces the whole file.
TEST(ScriptRefusalTest, ASettingASaveWouldChangeIsSavedWhereTheCommandSetsIt) {
  struct Case {
    std::string file;
    std::vector<std::string_view> arguments;
    void (*expect)(SystemConfig&);
  };
  for (const Case& c : std::vector<Case>{
           {QuotedText(),
            {"--set", "ampModules.1.name=AMP2"},
            [](SystemConfig& r) { r.ampModules[1].name = "AMP2"; }},
           {NoNumber(),
            {"--set", "feederLevelLo=41"},
            [](SystemConfig& r) { r.feederLevelLo = 41; }},
           {QuotedText(), {"--restore", "good"}, [](SystemConfig&) {}},
           {NoNumber(), {"--restore", "good"}, [](SystemConfig&) {}},
       }) {
    SCOPED_TRACE(c.arguments.back());
    TempDirectory directory;
    directory.Write(configFileName, c.file);
    directory.Write("good", ExampleConfig());
    const ScriptOutcome outcome = RunIn(directory, c.arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    SystemConfig expected = ExampleRecord();
    c.expect(expected);
    EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
    EXPECT_EQ(directory.Read(backupFileName), c.file);
  }
}

// One save or none: whatever step of it fails, the file and its backup are what they were, or
// the save is whole; nothing else is left in the directory.
TEST_F(ScriptTest, AFailingStepOfTheSaveLeavesTheFileAndBackupAsTheyWere) {
  const std::vector<std::string_view> batch = {"--set", "topEndFrequency=550", "tapCount=1",
                                               "taps.1.value=2", "systemFile=SOUTH"};
  SystemConfig expected = ExampleRecord();
  expected.topEndFrequency = 550;
  expected.tapCount = 1;
  expected.taps[1].value = 2;
  expected.systemFile = "SOUTH";
  {
    // Without a fault: one save, one rename of a new file into place.
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    PosixFileSystem posix(here.path());
    FaultFileSystem files(posix);
    EXPECT_EQ(RunIn(here, batch, TextEncoding(), &files).status, 0);
    EXPECT_EQ(files.Count(FileOperation::rename), 1);
    EXPECT_EQ(here.Read(configFileName), SavedToday(expected));
  }
  int failedSaves = 0;
  for (const bool withBackup : {false, true}) {
    for (int operation = 0; operation <= static_cast<int>(FileOperation::listDirectory);
         ++operation) {
      for (int occurrence = 1; occurrence <= 3; ++occurrence) {
        TempDirectory here;
        here.Write(configFileName, ExampleConfig());
        if (withBackup) here.Write(backupFileName, "old backup");
        PosixFileSystem posix(here.path());
        FaultFileSystem files(posix);
        files.FailAt(static_cast<FileOperation>(operation), occurrence, EIO);
        const ScriptOutcome outcome = RunIn(here, batch, TextEncoding(), &files);
        SCOPED_TRACE(std::string(testing::OperationName(static_cast<FileOperation>(operation))) +
                     " #" + std::to_string(occurrence) + (withBackup ? " with backup" : ""));
        const std::string backup = withBackup ? "old backup" : ExampleConfig();
        if (outcome.saved) {
          // Saved, but where the directory failed to sync not known to be on disk.
          const bool unsynced =
              static_cast<FileOperation>(operation) == FileOperation::syncDirectory &&
              files.Count(FileOperation::syncDirectory) >= occurrence;
          EXPECT_EQ(outcome.status, unsynced ? 6 : 0) << outcome.err;
          EXPECT_EQ(outcome.err.find("not known to be on disk") != std::string::npos, unsynced);
          EXPECT_EQ(here.Read(configFileName), SavedToday(expected));
          if (withBackup || here.Exists(backupFileName)) {
            EXPECT_EQ(here.Read(backupFileName), backup);
          }
        } else {
          ++failedSaves;
          EXPECT_EQ(outcome.status, 1) << outcome.err;
          EXPECT_EQ(outcome.out, "");
          EXPECT_EQ(outcome.err.rfind("vantorel-config: QKT.CNF: failure ", 0), 0u);
          const std::size_t firstEnd = outcome.err.find('\n') + 1;
          EXPECT_TRUE(outcome.err.substr(0, firstEnd).ends_with("; QKT.CNF is unchanged\n"))
              << outcome.err;
          // A first save that failed says that it left no backup.
          const std::string rest = outcome.err.substr(firstEnd);
          if (!withBackup && !rest.empty()) {
            EXPECT_EQ(rest, noBackupMade) << outcome.err;
          }
          EXPECT_EQ(here.Read(configFileName), ExampleConfig());
          // A backup made before the failing step holds the old file, as the first save's does.
          if (here.Exists(backupFileName)) {
            EXPECT_EQ(here.Read(backupFileName), backup);
          }
        }
        // A save that completed has begun the history too.
        for (const std::string& name : here.Names()) {
          EXPECT_TRUE(name == configFileName || name == backupFileName ||
                      (outcome.saved && name == ".QKT.CNF.history"))
              << name;
        }
      }
    }
  }
  EXPECT_GT(failedSaves, 10);  // the faults reached the load and the save
}

// Another program rewrites "QKT.CNF" while the scripted save syncs its new file, links its backup
// or gives the new file the old one's mode: the save is refused at the last moment, says so, and
// leaves the other program's file and no backup.
TEST_F(ScriptTest, AChangeDuringTheSaveIsRefusedAtTheLastMoment) {
  using testing::othersEdit;
  for (const FileOperation step :
       {FileOperation::sync, FileOperation::link, FileOperation::setPermissionBits}) {
    SCOPED_TRACE(testing::OperationName(step));
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    PosixFileSystem posix(here.path());
    FaultFileSystem files(posix);
    files.DoAt(step, 1, [&] { here.Write(configFileName, othersEdit); });
    const ScriptOutcome outcome =
        RunIn(here, {"--set", "topEndFrequency=550"}, TextEncoding(), &files);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err,
              "vantorel-config: QKT.CNF: failure 51 in line# 2120: the save did not complete: "
              "QKT.CNF was changed by someone else since it was loaded; it was not saved over\n" +
                  noBackupMade);
    EXPECT_EQ(here.Read(configFileName), othersEdit);
    EXPECT_EQ(here.Names(), Names{"QKT.CNF"});
  }
}

// A save that fails says what its code means, as a report would.
TEST_F(ScriptTest, AFailedSaveSaysWhatItsCodeMeans) {
  for (const auto& [error, meaning] : std::vector<std::pair<int, std::string>>{
           {EIO, "57 in line# 2590: the save did not complete (device input/output error)"},
           {ENOSPC, "61 in line# 2590: the save did not complete (disk full)"},
           {EDQUOT, "61 in line# 2590: the save did not complete (disk quota exceeded)"},
           {EFBIG,
            "61 in line# 2590: the save did not complete (file size limit (ulimit -f) reached)"}}) {
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    PosixFileSystem posix(here.path());
    FaultFileSystem files(posix);
    files.FailAt(FileOperation::sync, 1, error);
    const ScriptOutcome outcome =
        RunIn(here, {"--set", "topEndFrequency=550"}, TextEncoding(), &files);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vantorel-config: QKT.CNF: failure " + meaning +
                               "; QKT.CNF is unchanged\n" + noBackupMade);
    EXPECT_EQ(here.Read(configFileName), ExampleConfig());
  }
}

TEST_F(ScriptTest, GetPrintsEachValueOrNothing) {
  directory.Write("other", SavedToday(SystemConfig{}));
  ASSERT_EQ(mkdir((directory.path() + "/folder").c_str(), 0755), 0);
  struct Case {
    std::vector<std::string_view> arguments;
    int status;
    std::string out;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"--get", "topEndFrequency", "inlineEqHiAtten", "systemFile", "ampModules.1.number"},
            0,
            "450\n0.5\nMAINLINE\n0\n",
            ""},
           {{"--get", "stampLine", "dcCount"}, 0, "Conf. on 03-07-1991 for MAINLINE\n1\n", ""},
           {{"--get", "-f", "other", "dcCount", "systemFile"}, 0, "0\n\n", ""},
           {{"--get", "topEndFrequency", "taps.1.value"},
            4,
            "",
            "vantorel-config: taps.1.value: no such entry: tapCount is 0\n"},
           {{"--get", "topEndFrequency", "bogus"}, 2, "", "vantorel-config: bogus: unknown key\n"},
           {{"--get", "-f", "missing", "dcCount"},
            1,
            "",
            "vantorel-config: missing: failure 53 in line# 310: there is no such file\n"},
           {{"--get", "-f", "folder", "dcCount"},
            1,
            "",
            "vantorel-config: folder: failure 75 in line# 310: folder cannot be opened for "
            "reading: access refused (Is a directory)\n"},
       }) {
    const ScriptOutcome outcome = RunIn(directory, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments[1];
    EXPECT_EQ(outcome.out, c.out) << c.arguments[1];
    EXPECT_EQ(outcome.err, c.err) << c.arguments[1];
  }
}

// Texts go out in the locale's encoding through the code page the screen shows, and come back
// into the file's bytes; what the code page or the locale's encoding cannot hold is refused, and
// a character that the locale's encoding cannot show goes out escaped.
TEST_F(ScriptTest, TextsPassThroughTheCodePage) {
  const TextEncoding utf8;
  const TextEncoding latin1("ISO-8859-1");
  struct Case {
    const TextEncoding& encoding;
    std::string value;  // as the script gives it
    std::string bytes;  // as the file holds it; empty: refused
    std::string got;    // as --get prints it
  };
  for (const Case& c : std::vector<Case>{
           {utf8, "Ç-é ½", "\x80-\x82 \xAB", "Ç-é ½"},
           {utf8, "\"\\x01\\x1B\"", "\x01\x1B", "☺←"},
           {latin1, "\xC7-\xE9 \xBD", "\x80-\x82 \xAB", "\xC7-\xE9 \xBD"},
           {latin1, "\"\\xCE\\x14\\x01\"", "\xCE\x14\x01", "\\xCE\xB6\\x01"},
           {utf8, "€", "", ""},
           {utf8, "☺", "", ""},
           {utf8, "\xC3", "", ""},
           {latin1, "\xCA", "", ""},  // Ê, which the code page has not
       }) {
    SCOPED_TRACE(c.value);
    TempDirectory here;
    here.Write(configFileName, ExampleConfig());
    const std::string change = "systemFile=" + c.value;
    const ScriptOutcome outcome = RunIn(here, {"--set", change}, c.encoding);
    if (c.bytes.empty()) {
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(here.Read(configFileName), ExampleConfig());
      continue;
    }
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(LoadConfigFromBytes(here.Read(configFileName)).systemFile, c.bytes);
    EXPECT_EQ(RunIn(here, {"--get", "systemFile"}, c.encoding).out, c.got + "\n");
  }
}

// Every control byte, raw and unquoted, raw inside double quotes and escaped: where a refusal
// names a form to write it in, that form is taken; the control-Z, which no form carries, is
// refused alike in all three, as one that no text can hold.
TEST(ScriptTextTest, ARefusedControlCharacterIsToldAFormThatIsTaken) {
  constexpr char hex[] = "0123456789ABCDEF";
  for (int byte = 0; byte < 128; byte = byte == 31 ? 127 : byte + 1) {
    SCOPED_TRACE(byte);
    const char raw = static_cast<char>(byte);
    const std::string escape = std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
    const std::string unquoted = std::string("A") + raw + "B";
    const TextValue refused = ReadScriptText(unquoted, TextEncoding());
    ASSERT_FALSE(refused.bytes);
    EXPECT_EQ(ReadScriptText("\"A" + std::string(1, raw) + "B\"", TextEncoding()).reason,
              refused.reason);
    const TextValue escaped = ReadScriptText("\"A" + escape + "B\"", TextEncoding());
    if (byte == 0x1A || byte == 0) {
      EXPECT_EQ(refused.reason,
                byte == 0
                    ? "a NUL byte, which a load takes for a damaged file"
                    : "a control-Z, which ends the file where it stands: no text can hold it");
      EXPECT_FALSE(escaped.bytes);
      EXPECT_EQ(escaped.reason, refused.reason);
      continue;
    }
    EXPECT_EQ(refused.reason,
              "a raw control character (write it as " + escape + " inside double quotes)");
    ASSERT_TRUE(escaped.bytes) << escaped.reason;
    EXPECT_EQ(*escaped.bytes, unquoted);
  }
}

TEST(ScriptRoundTripTest, KeyLinesLoadBackToTheSameRecord) {
  std::mt19937 random(1818);
  std::vector<SystemConfig> records = {ExampleRecord(), FullRecord()};
  for (int i = 0; i < 40; ++i) records.push_back(RandomRecord(random));
  for (const TextEncoding& encoding : {TextEncoding(), TextEncoding("ISO-8859-1")}) {
    for (const SystemConfig& record : records) {
      TempDirectory source;
      source.Write(configFileName, ConfigFileText(record));
      const ScriptOutcome keys = RunIn(source, {"--print=keys"}, encoding);
      ASSERT_EQ(keys.status, 0);
      TempDirectory target;
      const ScriptOutcome loaded =
          RunIn(target, {"--load", "-", "--create"}, encoding, nullptr, keys.out);
      ASSERT_EQ(loaded.status, 0) << loaded.err << keys.out;
      EXPECT_EQ(Saved(LoadConfigFromBytes(target.Read(configFileName))), Saved(record)) << keys.out;
      EXPECT_EQ(RunIn(target, {"--diff", "QKT.CNF", source.PathOf(configFileName)}).status, 0);
    }
  }
}

// The JSON parsed by a real JSON parser: python3's, which gives every member back as a line of
// its own (numbers as doubles, texts as their code points), compared with the record.
TEST(ScriptRoundTripTest, JsonParsesAndHoldsTheSameValues) {
  if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
  constexpr const char* flatten =
      "import json,sys\n"
      "d=json.load(open(sys.argv[1]))\n"
      "assert d.pop('format')=='vantorel-config/1'\n"
      "def out(k,v):\n"
      "  if isinstance(v,str): print(k+'='+' '.join(str(ord(c)) for c in v))\n"
      "  else: print(k+'='+repr(float(v)))\n"
      "for k,v in d.items():\n"
      "  if isinstance(v,list):\n"
      "    for i,e in enumerate(v):\n"
      "      for f,x in e.items(): out(k+'.'+str(i+1)+'.'+f,x)\n"
      "  else: out(k,v)\n";
  std::mt19937 random(1819);
  TempDirectory work;
  work.Write("flatten.py", flatten);
  for (int i = 0; i < 20; ++i) {
    const SystemConfig record = i == 0 ? ExampleRecord() : RandomRecord(random);
    TempDirectory source;
    source.Write(configFileName, ConfigFileText(record));
    const ScriptOutcome json = RunIn(source, {"--print=json"});
    ASSERT_EQ(json.status, 0);
    work.Write("config.json", json.out);
    const std::string command = "python3 " + work.PathOf("flatten.py") + " " +
                                work.PathOf("config.json") + " > " + work.PathOf("flat");
    ASSERT_EQ(std::system(command.c_str()), 0) << json.out;
    std::string expected;
    ForEachKeyInUse(record, [&](const ConfigKey& key) {
      expected += KeyName(key) + "=";
      if (HoldsNumber(*key.field)) {
        const std::string flat = work.Read("flat");
        const std::size_t at = flat.find("\n" + KeyName(key) + "=");
        const std::size_t start = at == std::string::npos ? 0 : at + 1;
        const std::string line = flat.substr(start, flat.find('\n', start) - start);
        const std::string parsed = line.substr(line.find('=') + 1);
        EXPECT_EQ(std::strtof(parsed.c_str(), nullptr), NumberOf(record, key)) << KeyName(key);
        expected += parsed;
      } else {
        std::string codes;
        for (const char c : TextOf(record, key)) {
          codes += (codes.empty() ? "" : " ") + std::to_string(static_cast<std::uint32_t>(
                                                    CodePage437(static_cast<unsigned char>(c))));
        }
        expected += codes;
      }
      expected += "\n";
    });
    EXPECT_EQ(work.Read("flat"), expected);
  }
}

TEST_F(ScriptTest, DiffComparesSettingsInUseAsDiffDoes) {
  SystemConfig next = ExampleRecord();
  next.topEndFrequency = 550;
  next.dcCount = 0;
  next.stampLine = "Conf. on 01-01-2000 for MAINLINE";
  directory.Write("next", ConfigFileText(next));
  directory.Write("broken", "\"cut");
  struct Case {
    std::vector<std::string_view> arguments;
    int status;
    std::string out;
  };
  for (const Case& c : std::vector<Case>{
           {{"--diff", "QKT.CNF", "QKT.CNF"}, 0, ""},
           {{"--diff", "QKT.CNF", "next"},
            1,
            "-topEndFrequency=450\n+topEndFrequency=550\n-dcCount=1\n+dcCount=0\n"
            "-dcs.1.value=8\n-dcs.1.hiLoss=1.5\n-dcs.1.loLoss=0.5\n"},
           {{"--diff", "--stamp", "next", "QKT.CNF"},
            1,
            "-topEndFrequency=550\n+topEndFrequency=450\n-dcCount=0\n+dcCount=1\n"
            "+dcs.1.value=8\n+dcs.1.hiLoss=1.5\n+dcs.1.loLoss=0.5\n"
            "-stampLine=Conf. on 01-01-2000 for MAINLINE\n"
            "+stampLine=Conf. on 03-07-1991 for MAINLINE\n"},
           {{"--diff"}, 2, ""},  // no backup yet
           {{"--diff", "broken"}, 2, ""},
       }) {
    const ScriptOutcome outcome = RunIn(directory, c.arguments);
    EXPECT_EQ(outcome.status, c.status) << c.arguments.back();
    EXPECT_EQ(outcome.out, c.out) << c.arguments.back();
    EXPECT_EQ(outcome.err.empty(), c.status != 2) << outcome.err;
  }
}

TEST_F(ScriptTest, RestoreSavesACleanFileInOneSaveKeepingTheBackup) {
  SystemConfig rescued = ExampleRecord();
  rescued.trunkLevelHi = 44;
  rescued.stampLine = "Conf. on 12-19-2026 for MAINLINE";
  PosixFileSystem files(directory.path());
  const std::string name = WriteRescueFile(files, rescued, 0600).name;
  ScriptOutcome outcome = RunIn(directory, {"--restore", name, "-v"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "-trunkLevelHi=46\n+trunkLevelHi=44\n");
  EXPECT_EQ(directory.Read(configFileName), SavedToday(rescued));
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  // The same again changes nothing; a file that does not check clean, or does not load, is not
  // restored.
  directory.Write("warned", ExampleConfig() + "tail");
  directory.Write("broken", "\"cut");
  const auto before = Snapshot(directory.path());
  EXPECT_EQ(RunIn(directory, {"--restore", name}).status, 0);
  EXPECT_EQ(Snapshot(directory.path()), before);
  outcome = RunIn(directory, {"--restore", "warned"});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_NE(outcome.err.find("vantorel-config: warned:"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("vantorel-config: warned: does not check clean (--force restores it "
                             "as read); QKT.CNF is unchanged\n"),
            std::string::npos);
  outcome = RunIn(directory, {"--restore", "broken", "--force"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind("vantorel-config: broken:1:5: failure 62 in line# 320: ", 0), 0u)
      << outcome.err;
  EXPECT_EQ(Snapshot(directory.path()), before);
}

// A text with a control character, which a save keeps and a script may set, restores; NUL bytes,
// a sign of damage, do not.
TEST_F(ScriptTest, RestoreTakesAControlCharacterButNotNulBytes) {
  SystemConfig controlled = ExampleRecord();
  controlled.ampModules[1].name = "AMP\x01";
  directory.Write("controlled", SavedToday(controlled));
  ScriptOutcome outcome = RunIn(directory, {"--restore", "controlled"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(directory.Read(configFileName), SavedToday(controlled));
  SystemConfig damaged = ExampleRecord();
  damaged.ampModules[1].name = std::string("AMP\0", 4);
  directory.Write("damaged", SavedToday(damaged));
  const auto before = Snapshot(directory.path());
  outcome = RunIn(directory, {"--restore", "damaged"});
  EXPECT_EQ(outcome.status, 3);
  EXPECT_NE(outcome.err.find("damaged: does not check clean"), std::string::npos) << outcome.err;
  EXPECT_EQ(Snapshot(directory.path()), before);
}

TEST_F(ScriptTest, RestoreReplacesAFileThatDoesNotLoad) {
  directory.Write(configFileName, "\"cut");
  directory.Write("good", ExampleConfig());
  const ScriptOutcome outcome = RunIn(directory, {"--restore", "good", "-v"});
  EXPECT_EQ(outcome.status, 0);
  // The file had no settings to show as old ones.
  std::string shown;
  for (const std::string& line : KeyLines(ExampleRecord(), TextEncoding())) {
    if (!line.starts_with("stampLine=")) shown += "+" + line + "\n";
  }
  EXPECT_EQ(outcome.out, shown);
  EXPECT_EQ(directory.Read(configFileName), SavedToday(ExampleRecord()));
  EXPECT_EQ(directory.Read(backupFileName), "\"cut");
}

// A byte-order mark that an editor wrote before the first line is passed over, in a file and on
// the standard input; one anywhere else is part of its line.
TEST_F(ScriptTest, AByteOrderMarkBeforeTheFirstLineIsPassedOver) {
  const std::string mark = "\xEF\xBB\xBF";
  directory.Write("marked", mark + "topEndFrequency=550\n");
  directory.Write("marked comment", mark + "# a comment\ntopEndFrequency=550\n");
  directory.Write("marked later", "dcCount=1\n" + mark + "topEndFrequency=550\n");
  struct Case {
    std::vector<std::string_view> arguments;
    std::string input;
    int status;
    std::string out;
  };
  const std::string raised = "-topEndFrequency=450\n+topEndFrequency=550\n";
  for (const Case& c : std::vector<Case>{
           {{"--load", "marked", "-n"}, "", 0, raised},
           {{"--load", "marked comment", "-n"}, "", 0, raised},
           {{"--load", "-", "-n"}, mark + "topEndFrequency=550\r\n", 0, raised},
           {{"--load", "-", "-n"}, mark, 0, ""},
           {{"--load", "marked later", "-n"}, "", 2, ""},
       }) {
    SCOPED_TRACE(std::string(c.arguments[1]));
    const ScriptOutcome outcome = RunIn(directory, c.arguments, TextEncoding(), nullptr, c.input);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
    if (c.status == 0) {
      EXPECT_EQ(outcome.err, "");
    }
  }
  EXPECT_EQ(RunIn(directory, {"--load", "marked later", "-n"}).err,
            "vantorel-config: marked later:2: \\xEF\\xBB\\xBFtopEndFrequency: unknown key; the "
            "nearest is topEndFrequency; QKT.CNF is unchanged\n");
  EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
}

// --get takes a key with blanks around it, as --set takes the key of KEY=VALUE.
TEST_F(ScriptTest, GetTakesAKeyWithBlanksAroundIt) {
  const ScriptOutcome outcome =
      RunIn(directory, {"--get", " dcCount", "topEndFrequency\t", " \tsystemFile  "});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "1\n450\nMAINLINE\n");
  const ScriptOutcome unknown = RunIn(directory, {"--get", " dcCont "});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.err.rfind("vantorel-config: dcCont: unknown key; the nearest is dcCount", 0),
            0u)
      << unknown.err;
  // A key of blanks alone names none: a usage error.
  EXPECT_EQ(ParseOptions({"--get", " "}).error, "--get: a key is missing (' ' names none)");
}

// With -f, --keys lists the keys that the file has in use: its record fields, the counts among
// them, and the entries up to each count; a file that does not load is trouble.
TEST_F(ScriptTest, KeysOfAFileAreThoseItHasInUse) {
  SystemConfig config = ExampleRecord();
  config.tapCount = 2;
  directory.Write("two taps", ConfigFileText(config));
  for (const char* name : {configFileName, "two taps"}) {
    SCOPED_TRACE(name);
    const ScriptOutcome outcome = RunIn(directory, {"--keys", "-f", name});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::string expected;
    ForEachKeyInUse(LoadConfigFromBytes(directory.Read(name)),
                    [&](const ConfigKey& key) { expected += KeyName(key) + "\n"; });
    EXPECT_EQ(outcome.out, expected);
  }
  const std::string twoTaps = RunIn(directory, {"--keys", "-f", "two taps"}).out;
  for (const char* key : {"\ntapCount\n", "\ntaps.2.loLoss2Port\n", "\ndcs.1.value\n",
                          "\nbridgerCount\n", "\nstampLine\n"}) {
    EXPECT_NE(twoTaps.find(key), std::string::npos) << key;
  }
  for (const char* key : {"taps.3.", "dcs.2."}) {
    EXPECT_EQ(twoTaps.find(key), std::string::npos) << key;
  }
  const ScriptOutcome missing = RunIn(directory, {"--keys", "-f", "missing"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "vantorel-config: missing: failure 53 in line# 310: there is no such file\n");
}

TEST(ScriptKeysTest, EveryKeyOnALineOfItsOwnWithoutAFile) {
  TempDirectory directory;
  const ScriptOutcome outcome = RunIn(directory, {"--keys"});
  EXPECT_EQ(outcome.status, 0);
  std::string expected;
  ForEachKey([&](const ConfigKey& key) { expected += KeyName(key) + "\n"; });
  EXPECT_EQ(outcome.out, expected);
  for (const char* key : {"\ntaps.1.value\n", "\ntaps.12.loLoss2Port\n", "\nstampLine\n",
                          "\nbridgers.10.id\n", "\nampModuleCount\n"}) {
    EXPECT_NE(outcome.out.find(key), std::string::npos) << key;
  }
  EXPECT_EQ(outcome.out.find("taps.13"), std::string::npos);
}

}  // namespace
}  // namespace vantorel
