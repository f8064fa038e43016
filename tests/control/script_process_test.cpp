// The commands for scripts as the built program runs them: the key listing without a file, "--"
// ending the options, the locale's encoding, the lock against a dialogue in the same directory,
// and a scripted save that keeps the link, owner, mode and inode flags of the file.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "config/file_system.h"
#include "control/script.h"
#include "tests/control/program_process.h"
#include "tests/support/inode_flags.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::Snapshot;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// The expected listing is built from ForEachKey in this process, so a key added to the key space
// changes both sides and needs no edit here. The program runs in an empty directory, which shows
// that the listing needs no configuration file.
TEST(ScriptProcessTest, KeysListsTheWholeKeySpaceWithoutAFile) {
  TempDirectory directory;
  const Outcome outcome = RunConfigProgram(directory.path(), {"--keys"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  std::string expected;
  ForEachKey([&](const ConfigKey& key) { expected += KeyName(key) + "\n"; });
  EXPECT_EQ(outcome.out, expected);
  // The loop above would follow a renamed or reordered key without notice; this literal fixes the
  // first two names and their order.
  EXPECT_EQ(outcome.out.rfind("systemFile\ntopEndFrequency\n", 0), 0u);
  // Listing the keys must leave nothing behind, neither a new configuration file nor a lock.
  EXPECT_EQ(directory.Names(), Names{});
}

// After "--" nothing is an option: an operand that looks like one is taken as it stands.
TEST(ScriptProcessTest, TwoDashesEndTheOptions) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // A file with the name of an option, holding the same bytes as the configuration file: the
  // --diff case below gives 0 and prints nothing if "-n" after "--" is opened as a file.
  directory.Write("-n", ExampleConfig());
  const auto before = Snapshot(directory.path());
  // The output is compared whole, but errStart is matched as a beginning, so that the hint or
  // usage text after it may change. An empty errStart demands nothing of the error output.
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string errStart;
  };
  // In the --set case "-n" stands before "--" and is still an option, while "-x=1" after it is
  // split at the "=" and refused as the key "-x". A command word after "--" is no command either,
  // and a "--" at the end adds nothing to the arguments of --get.
  for (const Case& c : std::vector<Case>{
           {{"--get", "--", "--help"}, 2, "", "vantorel-config: --help: unknown key\n"},
           {{"--diff", "--", "-n", "QKT.CNF"}, 0, "", ""},
           {{"--get", "--", "topEndFrequency", "-v"}, 2, "", "vantorel-config: -v: unknown key\n"},
           {{"--set", "-n", "--", "-x=1"}, 2, "", "vantorel-config: -x: unknown key; "},
           {{"--", "--check"}, 2, "", "vantorel-config: unknown argument '--check'\nUsage: "},
           {{"--get", "topEndFrequency", "--"}, 0, "450\n", ""},
       }) {
    // The trace reads two arguments, so a case added to the table needs at least two.
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err.rfind(c.errStart, 0), 0u) << outcome.err;
  }
  // One snapshot serves all the cases, since none of them may write: they are reads, a comparison
  // and refusals.
  EXPECT_EQ(Snapshot(directory.path()), before);
}

TEST(ScriptProcessTest, TextsTakeTheLocalesEncoding) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // Launch is filled by position: the second member holds the environment entries for the program.
  // The two launches differ in the locale alone.
  const testing::Launch utf8{{}, {"LC_ALL=C.UTF-8"}, {}, {}, false};
  const testing::Launch bytes{{}, {"LC_ALL=C"}, {}, {}, false};
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--set", "systemFile=Ç1"}, "", utf8).status, 0);
  // The record holds the letter as the single byte 0x80, not as the two bytes C3 87 that UTF-8
  // gives it. The literal is in two parts because a hex escape takes every hex digit that follows:
  // "\x801" would be one escape.
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).systemFile,
            "\x80"
            "1");
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "systemFile"}, "", utf8).out, "Ç1\n");
  // In the C locale the stored byte comes out as it is; the read before it turned the same byte
  // back into UTF-8.
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "systemFile"}, "", bytes).out,
            "\x80"
            "1\n");
  // JSON is UTF-8 whatever the locale.
  EXPECT_NE(RunConfigProgram(directory.path(), {"--print=json"}, "", bytes)
                .out.find("\"systemFile\": \"Ç1\""),
            std::string::npos);
}

// While a dialogue edits the directory, a scripted change is refused and writes nothing; the
// dialogue's save then goes through.
TEST(ScriptProcessTest, TheLockKeepsAScriptOutWhileADialogueEdits) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // Without arguments the program runs as a dialogue. It stays alive, waiting for its input, until
  // Finish below hands it the answers.
  testing::RunningProgram dialogue(directory.path(), {});
  // The wait for the prompt settles the order of the two programs. Without it the script could
  // start before the dialogue holds the lock, and its change would go through.
  ASSERT_TRUE(dialogue.WaitForOutput("Please select either 1 or 2 ? "));
  // Taken once the dialogue is at its prompt, so that anything the dialogue itself has put in the
  // directory by then stands in both snapshots.
  const auto before = Snapshot(directory.path());
  const Outcome refused =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550", "-v"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("vantorel-config: QKT.CNF: failure 75 in line# 310: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(Snapshot(directory.path()), before);
  // A read takes no lock.
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "topEndFrequency"}).out, "450\n");
  // Finish must come before the next command: the same change that was refused above can succeed
  // once the dialogue has ended and its lock is gone.
  EXPECT_EQ(dialogue.Finish("2\n4\n").status, 0);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}).status, 0);
}

// Scripts started together in one directory: each saves whole or is refused by the lock, and
// the file is at the end the save of one of those that saved.
TEST(ScriptProcessTest, ConcurrentScriptsSaveWholeOrNotAtAll) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  std::vector<std::unique_ptr<testing::RunningProgram>> runs;
  // All the runs are started before the first is waited for, so that they can overlap. Each sets a
  // value of its own, 500 to 507, by which the file tells at the end whose save it holds; these
  // whole numbers are exact in a Real, so they can be compared for equality.
  for (int i = 0; i < 8; ++i) {
    runs.push_back(std::make_unique<testing::RunningProgram>(
        directory.path(),
        std::vector<std::string>{"--set", "topEndFrequency=" + std::to_string(500 + i)}));
  }
  std::vector<Real> saved;
  for (int i = 0; i < 8; ++i) {
    const Outcome outcome = runs[i]->Finish("");
    // How many runs save depends on timing and is left open. What is fixed is that a run ends with
    // 0 or 1, and that a 1 comes from the lock and from no other failure.
    ASSERT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.err;
    if (outcome.status == 0) saved.push_back(static_cast<Real>(500 + i));
    if (outcome.status == 1) {
      EXPECT_NE(outcome.err.find("another run holds the lock"), std::string::npos) << outcome.err;
    }
  }
  // If every run were refused, the lock would have kept out all of them for the sake of none.
  ASSERT_FALSE(saved.empty());
  const Real last = LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency;
  // The loop collects the runs in the order they were started, not in the order they saved, so the
  // last element need not be the final content. If runs 3 and 5 saved, both 503 and 505 are right.
  EXPECT_NE(std::find(saved.begin(), saved.end(), last), saved.end());
  // This must hold however many runs saved: if 503 is saved and then 505, the backup is still the
  // example from before the first save, not the file with 503.
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  // The whole list of names is compared, so a lock file or a temporary file left by any run,
  // refused or not, fails here.
  EXPECT_EQ(directory.Names(), (Names{configFileName, backupFileName}));
}

// A save that puts a new file in place of the old one could easily turn the link into a plain
// file, or give the target a new owner and mode. The link and its target stand in different
// directories, so that it shows which of the two the save wrote to.
TEST(ScriptProcessTest, AScriptedSaveKeepsTheLinkOwnerAndMode) {
  TempDirectory directory;
  ASSERT_EQ(::mkdir(directory.PathOf("real").c_str(), 0755), 0);
  directory.Write("real/QKT.CNF", ExampleConfig());
  // The mode is set with chmod, which the umask does not touch. 0640 is also not the 0644 that a
  // newly made file commonly gets, so a lost mode would show.
  ASSERT_EQ(::chmod(directory.PathOf("real/QKT.CNF").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real/QKT.CNF", directory.PathOf(configFileName).c_str()), 0);
  // Giving a file to another owner takes privilege, so the checks of the owner are made for root
  // alone; the others run for any user.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(directory.PathOf("real/QKT.CNF").c_str(), 65534, 65534), 0);
  }

  const Outcome outcome =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550", "dcCount=0"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  struct stat link {};
  // lstat looks at the link itself. stat would follow it and report a regular file whether or not
  // the link was kept.
  ASSERT_EQ(::lstat(directory.PathOf(configFileName).c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  struct stat target {};
  ASSERT_EQ(::stat(directory.PathOf("real/QKT.CNF").c_str(), &target), 0);
  // The mask removes the file type, which st_mode holds beside the permission bits.
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(target.st_uid, 65534u);
    EXPECT_EQ(target.st_gid, 65534u);
  }
  const SystemConfig saved = LoadConfigFromBytes(directory.Read("real/QKT.CNF"));
  EXPECT_EQ(saved.topEndFrequency, 550);
  EXPECT_EQ(saved.dcCount, 0);
  // The backup is expected beside the link, under the directory the program ran in, and not beside
  // the target in "real".
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  // The skip stands last, so the checks above have run and any failure among them still counts; it
  // merely reports that the owner was not tested.
  if (!root) GTEST_SKIP() << "another owner needs root; the link and the mode were kept";
}

// The file marked nodump and noatime (chattr +d +A) is both after the save, and so is its
// backup, which here is a copy; nothing is said.
TEST(ScriptProcessTest, AScriptedSaveKeepsTheInodeFlags) {
  TempDirectory directory;
  const std::string path = directory.PathOf(configFileName);
  directory.Write(configFileName, ExampleConfig());
  // With a second name on the file the backup has to be a copy. A backup that was the old inode
  // under another name would carry the flags by itself; a copy is a new inode, and the program has
  // to set them on it.
  ASSERT_EQ(::link(path.c_str(), directory.PathOf("other").c_str()), 0);
  constexpr unsigned flags = noDumpFlag | noAccessTimeFlag;
  // ChangeFlags gives 0 or an error number. File systems differ in the flags they take, so an
  // error here skips the test and does not fail it.
  if (const int error = testing::ChangeFlags(path, flags); error != 0) {
    GTEST_SKIP() << "skipped: this file system takes no nodump and noatime: "
                 << std::strerror(error);
  }
  const Outcome outcome = RunConfigProgram(directory.path(), {"--set", "topEndFrequency=600"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "vantorel-config: 'QKT.CNF' had 1 other name (a hard link), which still names the "
            "old content\n");  // the name that makes the backup a copy
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 600);
  // A file system may set further inode flags of its own, so the result is masked to the two flags
  // under test.
  EXPECT_EQ(testing::FlagsOf(path).flags & flags, flags);
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(testing::FlagsOf(directory.PathOf(backupFileName)).flags & flags, flags);
}

// Output that cannot be written is trouble: 1, and for --diff 2, whose 1 means a difference.
TEST(ScriptProcessTest, AnOutputThatCannotBeWrittenIsTrouble) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // A new first line stands in place of the first 12 bytes of the example, and the rest is the
  // same, so --diff has a difference to find.
  directory.Write("other", "\"OTHER\"\r\n" + ExampleConfig().substr(12));
  // On /dev/full every write fails with "No space left on device". The fourth member of Launch
  // names where the output goes.
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "systemFile"}, "", full).status, 1);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--print=json"}, "", full).status, 1);
  // The same comparison is run twice: with an output that works the difference gives 1, and with
  // one that fails it gives 2, so a script can tell the two apart.
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--diff", "other", "QKT.CNF"}).status, 1);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--diff", "other", "QKT.CNF"}, "", full).status, 2);
}

// A change whose output cannot be written tells whether it saved: to a full disk, or to a pipe
// whose reader has gone (which ends no program before it has said so).
TEST(ScriptProcessTest, AChangeWhoseOutputFailsTellsWhetherItSaved) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  // The last member of Launch asks for an output pipe whose reader has gone.
  const testing::Launch gone{{}, {}, {}, {}, true};
  const std::string saved =
      "vantorel-config: QKT.CNF was saved, but the output cannot be written: ";
  struct Case {
    std::vector<std::string> arguments;
    testing::Launch launch;
    std::string err;
    Real topEnd;  // in the file afterwards
  };
  // The cases share one directory and run in order: the trial with -n leaves 450, then the saves
  // leave 550 and 600. As the values differ, each check of the file shows that this case's own
  // save was made.
  for (const Case& c : std::vector<Case>{
           {{"--set", "-n", "topEndFrequency=500"},
            full,
            "vantorel-config: the output cannot be written: No space left on device; QKT.CNF is "
            "unchanged\n",
            450},
           {{"--set", "-v", "topEndFrequency=550"}, full, saved + "No space left on device\n", 550},
           {{"--set", "-v", "topEndFrequency=600"}, gone, saved + "Broken pipe\n", 600},
       }) {
    SCOPED_TRACE(c.arguments[1] + " " + c.arguments[2]);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    // By default a write to a pipe without a reader kills the program with SIGPIPE. No signal and
    // a full message show that the program lived to report the error.
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, c.topEnd);
  }
}

// A file of a command, or "QKT.CNF", that cannot be read is refused with what stands there, or the
// system's reason: a standard input that is closed, a named pipe, a directory, a device node.
TEST(ScriptProcessTest, AFileThatCannotBeReadIsRefusedForWhatItIs) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // Opening a named pipe to read normally waits for a writer, and none comes here. The program
  // must find out what the name is without waiting, or the test would hang.
  ASSERT_EQ(::mkfifo(directory.PathOf("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(directory.PathOf("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(directory.PathOf("sub/QKT.CNF").c_str(), 0644), 0);
  // Making a device node takes privilege that even root may lack in a container, so the result is
  // kept, not asserted, and decides whether the device case is added below.
  const bool device = ::mknod(directory.PathOf("null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  // The shell gets the program as "$0" and its arguments as "$@", closes descriptor 0 and replaces
  // itself by exec. The program then starts without a standard input, and the status seen is its
  // own.
  const testing::Launch closedInput{{"sh", "-c", "exec \"$0\" \"$@\" <&-"}, {}, {}, {}, false};
  const std::string notRegular =
      ", not a regular file (--load - reads the standard input); QKT.CNF "
      "is unchanged\n";
  struct Case {
    std::vector<std::string> arguments;
    testing::Launch launch;
    std::string err;
  };
  // The commands that would change the configuration end their message with "QKT.CNF is
  // unchanged"; --get changes nothing in any case and leaves that out.
  std::vector<Case> cases{
      {{"--load", "-"},
       closedInput,
       "vantorel-config: standard input: cannot be read: Bad file descriptor; QKT.CNF is "
       "unchanged\n"},
      {{"--load", "pipe"}, {}, "vantorel-config: pipe: cannot be read: a named pipe" + notRegular},
      {{"--load", "sub"},
       {},
       "vantorel-config: sub: cannot be read: Is a directory; QKT.CNF is unchanged\n"},
      {{"--get", "-f", "pipe", "dcCount"},
       {},
       "vantorel-config: pipe: failure 75 in line# 310: pipe cannot be opened for reading: access "
       "refused (a named pipe, not a regular file)\n"},
      {{"--restore", "pipe"},
       {},
       "vantorel-config: pipe: failure 75 in line# 310: pipe cannot be opened for reading: access "
       "refused (a named pipe, not a regular file); QKT.CNF is unchanged\n"},
      {{"-C", "sub", "--set", "dcCount=0"},
       {},
       "vantorel-config: QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: "
       "access refused (a named pipe, not a regular file); QKT.CNF is unchanged\n"},
  };
  if (device) {
    cases.push_back(
        {{"--load", "null"}, {}, "vantorel-config: null: cannot be read: a device" + notRegular});
  }
  const auto before = Snapshot(directory.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_EQ(Snapshot(directory.path()), before);
  // The skip comes after all the checks, so the cases that need no privilege have been tested in
  // full.
  if (!device) GTEST_SKIP() << "skipped the device node: mknod is not allowed here";
}

// Another user in a directory it may not write: a file it may not write either is refused and
// left as it was; one it may write is written in place, its mode kept.
TEST(ScriptProcessTest, AnotherUsersDirectoryRefusesOrIsWrittenInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to run the program as another user";
  TempDirectory directory;
  ::chmod(directory.path().c_str(), 0755);
  directory.Write(configFileName, ExampleConfig());
  ::chmod(directory.PathOf(configFileName).c_str(), 0644);
  // The third option drops the extra groups inherited from root, which could otherwise still give
  // the program access to the files.
  const testing::Launch asNobody{
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}, {}, {}, false};
  // A trial run that needs no configuration file. It tells a setpriv that is missing or not
  // allowed, or a program this user cannot reach, from a real failure of the checks below.
  if (RunConfigProgram(directory.path(), {"--version"}, "", asNobody).status != 0) {
    GTEST_SKIP() << "skipped: setpriv cannot run the program as user 65534 here";
  }
  const auto before = Snapshot(directory.path());
  // With mode 0644 and the directory at 0755 this user can read the file but can neither write it
  // nor make a new one beside it, so no way of saving is left.
  const Outcome refused =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}, "", asNobody);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("vantorel-config: QKT.CNF: failure 75 in line# 2120: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(Snapshot(directory.path()), before);

  ::chmod(directory.PathOf(configFileName).c_str(), 0666);
  // Mode 0666 now lets the user write the file, while the directory still refuses new ones.
  // Neither a backup nor a replacement file can be made, so the old file itself is overwritten,
  // and the program must say both.
  const Outcome written =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}, "", asNobody);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err,
            "vantorel-config: no backup was kept: it could not be made: Permission denied\n"
            "vantorel-config: QKT.CNF was written over in place, not replaced in one step: the "
            "directory refuses a new file\n");
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
  EXPECT_EQ(directory.PermissionBits(configFileName), 0666u);
}

// Each message says what is so, and the status and the directory afterwards agree with it.
TEST(ScriptProcessTest, EachMessageSaysWhatIsSo) {
  // Each case starts from the example file, lets make alter the directory and then runs one
  // command. Output, errors and names are compared whole, so a changed wording has to be changed
  // here too.
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&)> make;  // the directory beside the example QKT.CNF
    std::vector<std::string> arguments;
    testing::Launch launch;
    int status;
    std::string out;
    std::string err;
    Names names;  // in the directory afterwards
  };
  // The example is removed first, since symlink does not replace an existing name. The directory
  // "gone" does not exist either, so the link leads nowhere.
  const auto danglingLink = [](const TempDirectory& d) {
    ::unlink(d.PathOf(configFileName).c_str());
    ::symlink("gone/QKT.CNF", d.PathOf(configFileName).c_str());
  };
  // This text has no prefix and no line end, because --check prints it on the output as it stands,
  // while the other commands put the program's name before it and their own ending after it.
  const std::string linkFailure =
      "QKT.CNF: failure 53 in line# 310: QKT.CNF cannot be opened for reading: file not found (a "
      "link to a missing file, 'gone/QKT.CNF')";
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  const std::string cannotWrite =
      "vantorel-config: the output cannot be written: No space left on device\n";
  const std::vector<Case> cases{
      {"a raw control-Z in a file of changes, which no form of a value carries",
       [](const TempDirectory& d) {
         // The literal is split after the control-Z because "B" is a hex digit and would otherwise
         // become part of the escape.
         d.Write("z.keys",
                 "systemFile=A\x1A"
                 "B\n");
       },
       {"--load", "z.keys"},
       {},
       2,
       "",
       "vantorel-config: z.keys:1: systemFile: a control-Z, which ends the file where it stands: "
       "no text can hold it ('A\\x1AB'); QKT.CNF is unchanged\n",
       {configFileName, "z.keys"}},
      {"an unknown key with a key near it",
       [](const TempDirectory&) {},
       {"--set", "tapCnt=1"},
       {},
       2,
       "",
       "vantorel-config: tapCnt: unknown key; the nearest is tapCount; QKT.CNF is unchanged\n",
       {configFileName}},
      {"an unknown key with no key near it",
       [](const TempDirectory&) {},
       {"--get", "topEndFreq"},
       {},
       2,
       "",
       "vantorel-config: topEndFreq: unknown key\n",
       {configFileName}},
      {"a file of changes over the size limit",
       [](const TempDirectory& d) { d.Write("big.keys", std::string(maxRequestBytes + 1, '#')); },
       {"--load", "big.keys"},
       {},
       1,
       "",
       "vantorel-config: big.keys: cannot be read: larger than 1 MB (1048576 bytes), the most a "
       "file of changes may hold; QKT.CNF is unchanged\n",
       {configFileName, "big.keys"}},
      // SIGXFSZ is ignored: the write fails (EFBIG) and is reported, the program goes on.
      {"a save beyond the file size limit",
       [](const TempDirectory& d) { d.Write(backupFileName, ExampleConfig()); },
       {"--set", "topEndFrequency=500"},
       {{"sh", "-c", "ulimit -f 0 && exec \"$0\" \"$@\""}, {}, {}, {}, false},
       1,
       "",
       "vantorel-config: QKT.CNF: failure 61 in line# 2130: the save did not complete (file size "
       "limit (ulimit -f) reached); QKT.CNF is unchanged\n",
       {configFileName, backupFileName}},
      {"--check on a named pipe, in the words of --print",
       [](const TempDirectory& d) {
         ::unlink(d.PathOf(configFileName).c_str());
         ::mkfifo(d.PathOf(configFileName).c_str(), 0644);
       },
       {"--check"},
       {},
       1,
       "QKT.CNF: warning: is a named pipe, not a regular file: no run loads or saves it\n"
       "QKT.CNF: failure 75 in line# 310: QKT.CNF cannot be opened for reading: access refused (a "
       "named pipe, not a regular file)\n"
       "QKT.CNF: does not load: a run would end with this failure report\n",
       "",
       {configFileName}},
      {"--check on a dangling link",
       danglingLink,
       {"--check"},
       {},
       1,
       linkFailure + "\nQKT.CNF: leads to no file; nothing was changed\n",
       "",
       {configFileName}},
      {"--get through a dangling link",
       danglingLink,
       {"--get", "dcCount"},
       {},
       1,
       "",
       "vantorel-config: " + linkFailure + "\n",
       {configFileName}},
      {"--set through a dangling link, which --create would not mend",
       danglingLink,
       {"--set", "dcCount=0"},
       {},
       1,
       "",
       "vantorel-config: " + linkFailure + "; QKT.CNF is unchanged\n",
       {configFileName}},
      {"--create through a dangling link, which makes nothing",
       danglingLink,
       {"--set", "--create", "dcCount=0"},
       {},
       1,
       "",
       "vantorel-config: " + linkFailure +
           "; --create makes no file through a dangling link; QKT.CNF is unchanged\n",
       {configFileName}},
      {"--diff of a dangling link",
       danglingLink,
       {"--diff", "QKT.CNF", "QKT.CNF"},
       {},
       2,
       "",
       "vantorel-config: " + linkFailure + "\nvantorel-config: " + linkFailure + "\n",
       {configFileName}},
      {"--diff whose output cannot be written: trouble, as diff(1)",
       [](const TempDirectory& d) {
         std::string bytes = ExampleConfig();
         // The search takes in the line break before the number and the CR after it, so it finds a
         // field that is 450 as a whole. The four bytes replaced are the line break and the
         // digits; the CR stays. If the example no longer held such a field, replace would throw
         // and not pass unnoticed.
         bytes.replace(bytes.find("\n450\r"), 4, "\n550");
         d.Write("other", bytes);
       },
       {"--diff", "other", "QKT.CNF"},
       full,
       2,
       "",
       cannotWrite,
       {configFileName, "other"}},
      {"--get whose output cannot be written",
       [](const TempDirectory&) {},
       {"--get", "topEndFrequency"},
       full,
       1,
       "",
       cannotWrite,
       {configFileName}},
      {"--print whose output cannot be written",
       [](const TempDirectory&) {},
       {"--print"},
       full,
       1,
       "",
       cannotWrite,
       {configFileName}},
      {"a number field of 1E, which reads as 0",
       [](const TempDirectory& d) {
         std::string bytes = ExampleConfig();
         bytes.replace(bytes.find("\n450\r"), 4, "\n1E");
         d.Write(configFileName, bytes);
       },
       {"--check"},
       {},
       3,
       "QKT.CNF:2:1: warning: the number \"1E\" of the top end frequency holds more than a number "
       "(\"E\" after \"1\"); a load takes its \"E\" for an exponent without digits and reads the "
       "field as 0, not 1: a save writes \"0\"\n"
       "QKT.CNF: loads, with 1 warning: a save would not write back what the file holds\n",
       "",
       {configFileName}},
  };
  // The bytes of "QKT.CNF" where it is a regular file, or nothing.
  const auto configBytes = [](const TempDirectory& directory) -> std::optional<std::string> {
    // lstat keeps a link from being followed, and the check of the type keeps Read away from a
    // named pipe, where it could wait for a writer.
    struct stat status {};
    if (::lstat(directory.PathOf(configFileName).c_str(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return directory.Read(configFileName);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each case keeps them independent: they can be added, removed or
    // reordered freely.
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    c.make(directory);
    // Taken after make, so that it is the state the command finds. Where "QKT.CNF" is a link or a
    // pipe it is empty, and the comparison at the end then fails if the command put a regular file
    // in its place.
    const std::optional<std::string> before = configBytes(directory);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // A temporary file left by a save that failed, as under the file size limit, would show as an
    // extra name.
    EXPECT_EQ(directory.Names(), c.names);
    EXPECT_EQ(configBytes(directory), before);  // no message here is of a save that was made
  }
}

// The rescue notice of a run that ends without saving names the command that puts its changes
// in place, and that command does.
TEST(ScriptProcessTest, TheRescueNoticeNamesTheRestoreThatPutsTheChangesInPlace) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // The input ends after the new name and before any save, so the run is cut off with a change in
  // hand.
  const Outcome ended = RunConfigProgram(directory.path(), {}, "2\n1\nNEWNAME\n");
  ASSERT_EQ(ended.status, 130);
  const std::string restore = "--restore '";
  const std::size_t at = ended.err.find(restore);
  ASSERT_NE(at, std::string::npos) << ended.err;
  // The search gives the start of the option, and its 11 characters, with the opening quote, are
  // stepped over. In "--restore 'a.b'" found at 0, the name starts at 11 and the closing quote is
  // at 14, so three characters are taken. This holds as long as the name has no quote in it.
  const std::size_t start = at + restore.size();
  const std::string copy = ended.err.substr(start, ended.err.find('\'', start) - start);
  // The name goes to the program directly, with no shell to strip the quotes, which is why they
  // were cut off above.
  const Outcome restored = RunConfigProgram(directory.path(), {"--restore", copy});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).systemFile, "NEWNAME");
  // The restore is itself a save and keeps what it replaced: the backup is the example, so the run
  // that was cut off had not altered the file.
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
}

}  // namespace
}  // namespace vantorel
