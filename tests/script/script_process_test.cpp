// The commands for scripts as the built program runs them: the key listing without a file, "--"
// ending the options, the locale's encoding in every locale, the lock against a dialogue in the
// same directory, and a scripted save that keeps the link, owner and mode of the file and tells
// what it could not keep.

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "script/script.h"
#include "storage/file_system.h"
#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::Snapshot;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// The arguments of a case as one line, for its trace.
std::string Joined(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) line += (line.empty() ? "" : " ") + argument;
  return line;
}

TEST(ScriptProcessTest, KeysListsTheWholeKeySpaceWithoutAFile) {
  TempDirectory directory;
  const Outcome outcome = RunConfigProgram(directory.path(), {"--keys"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  std::string expected;
  ForEachKey([&](const ConfigKey& key) { expected += KeyName(key) + "\n"; });
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.out.rfind("systemFile\ntopEndFrequency\n", 0), 0u);
  EXPECT_EQ(directory.Names(), Names{});
}

// After "--" nothing is an option: an operand that looks like one is taken as it stands.
TEST(ScriptProcessTest, TwoDashesEndTheOptions) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  directory.Write("-n", ExampleConfig());
  const auto before = Snapshot(directory.path());
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string errStart;
  };
  for (const Case& c : std::vector<Case>{
           {{"--get", "--", "--help"}, 2, "", "vantorel-config: --help: unknown key\n"},
           {{"--diff", "--", "-n", "QKT.CNF"}, 0, "", ""},
           {{"--get", "--", "topEndFrequency", "-v"}, 2, "", "vantorel-config: -v: unknown key\n"},
           {{"--set", "-n", "--", "-x=1"}, 2, "", "vantorel-config: -x: unknown key; "},
           {{"--", "--check"},
            2,
            "",
            "vantorel-config: unknown argument '--check'\nTry 'vantorel-config --help' for more "
            "information.\n"},
           {{"--get", "topEndFrequency", "--"}, 0, "450\n", ""},
       }) {
    SCOPED_TRACE(Joined(c.arguments));
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err.rfind(c.errStart, 0), 0u) << outcome.err;
  }
  EXPECT_EQ(Snapshot(directory.path()), before);
}

// A Latin-1 locale made into `directory` by localedef, for LOCPATH; false where localedef or
// its sources are not installed.
bool MakeLatin1Locale(const TempDirectory& directory) {
  const std::string command = "localedef -i fr_FR -f ISO-8859-1 '" +
                              directory.PathOf("fr_FR.ISO-8859-1") + "' >/dev/null 2>&1";
  std::system(command.c_str());
  struct stat made {};
  return ::stat(directory.PathOf("fr_FR.ISO-8859-1/LC_CTYPE").c_str(), &made) == 0;
}

// Texts in and out in the locale's encoding: the C and POSIX locales take and give UTF-8, as a
// UTF-8 locale does; a Latin-1 locale its own bytes. What the code page or the locale's encoding
// cannot hold is refused and named in the locale's encoding; what it cannot show goes out as
// "\xNN"; key lines written in C.UTF-8 load unchanged in the C locale; JSON is UTF-8 everywhere.
// The line as scripters write it for the tools they know, run by the built program: combined
// short options, --get=KEY, a shortened option, --get and --set given again, --help anywhere,
// "--" before a file that looks like an option, a byte-order mark, the files named read in the
// -C directory, and a usage error told in two lines. None of them writes anything.
TEST(ScriptProcessTest, TheCommandLineAsScriptersWriteIt) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  directory.Write("-x", "\"OTHER\"\r\n" + ExampleConfig().substr(12));
  directory.Write("-a", ExampleConfig());
  directory.Write("-b", "\"OTHER\"\r\n" + ExampleConfig().substr(12));
  directory.Write("marked.keys", "\xEF\xBB\xBFtopEndFrequency=550\n");
  ASSERT_EQ(::mkdir(directory.PathOf("sub").c_str(), 0755), 0);
  directory.Write("sub/QKT.CNF", "\"SUB\"\r\n" + ExampleConfig().substr(12));
  directory.Write("sub/raise.keys", "dcCount=0\n");
  const auto before = Snapshot(directory.path());
  const auto beforeSub = Snapshot(directory.PathOf("sub"));
  const std::string raised = "-topEndFrequency=450\n+topEndFrequency=550\n";
  const std::string renamed = "-systemFile=MAINLINE\n+systemFile=OTHER\n";
  const std::string hint = "\nTry 'vantorel-config --help' for more information.\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int status;
    std::string out;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"--set", "-nv", "topEndFrequency=550"}, "", 0, raised, ""},
           {{"--dry", "--set=topEndFrequency=550"}, "", 0, raised, ""},
           {{"--set", "topEndFrequency=550", "-n", "--set", "systemFile=OTHER"},
            "",
            0,
            "-systemFile=MAINLINE\n+systemFile=OTHER\n" + raised,
            ""},
           {{"--get=topEndFrequency", "--get", "dcCount", " systemFile "},
            "",
            0,
            "450\n1\nMAINLINE\n",
            ""},
           {{"--set", "topEndFrequency=550", "--help"}, "", 0, "Usage: ", ""},
           {{"--restore", "-n", "--", "-x"}, "", 0, renamed, ""},
           {{"--diff", "--", "-a", "-b"}, "", 1, renamed, ""},
           {{"--load", "marked.keys", "-n"}, "", 0, raised, ""},
           {{"--load", "-", "-n"}, "\xEF\xBB\xBFtopEndFrequency=550\n", 0, raised, ""},
           {{"-C", "sub", "--load", "raise.keys", "-n"},
            "",
            0,
            "-dcCount=1\n+dcCount=0\n-dcs.1.value=8\n-dcs.1.hiLoss=1.5\n-dcs.1.loLoss=0.5\n",
            ""},
           {{"-Csub", "--get", "-f", "QKT.CNF", "systemFile"}, "", 0, "SUB\n", ""},
           {{"-C", "sub", "--diff", "../QKT.CNF", "QKT.CNF"},
            "",
            1,
            "-systemFile=MAINLINE\n+systemFile=SUB\n",
            ""},
           {{"-C", "sub", "--load", "marked.keys"},
            "",
            1,
            "",
            "vantorel-config: sub/marked.keys: cannot be read: No such file or directory; "
            "sub/QKT.CNF is unchanged\n"},
           {{"--frob", "--get", "dcCount"},
            "",
            2,
            "",
            "vantorel-config: unknown argument '--frob'" + hint},
           {{"--d"},
            "",
            2,
            "",
            "vantorel-config: option '--d' is ambiguous: --directory, --dry-run, --diff" + hint},
           {{"--set", "-n", "dcCount=0", "--wait=soon"},
            "",
            2,
            "",
            "vantorel-config: --wait takes a number of seconds, 0 or more ('soon')" + hint},
       }) {
    SCOPED_TRACE(Joined(c.arguments));
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, c.input);
    EXPECT_EQ(outcome.status, c.status);
    if (c.out == "Usage: ") {
      EXPECT_EQ(outcome.out.rfind(c.out, 0), 0u) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, c.out);
    }
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_EQ(Snapshot(directory.path()), before);
  EXPECT_EQ(Snapshot(directory.PathOf("sub")), beforeSub);
}

TEST(ScriptProcessTest, TextsTakeTheLocalesEncoding) {
  TempDirectory locales;
  const bool latin1 = MakeLatin1Locale(locales);
  struct Refusal {
    std::string change;  // in the locale's encoding
    std::string err;     // what follows "vantorel-config: "
  };
  struct Locale {
    std::string name;
    std::vector<std::string> environment;
    std::string ecole;   // ÉCOLE in the locale's encoding
    std::string shown;   // the file's "A\xCE\x14" as --get prints it
    std::string keys;    // and as --print=keys writes it
    bool loadsUtf8Keys;  // the key lines that C.UTF-8 writes load as they are
    std::vector<Refusal> refusals;
  };
  const std::string unchanged = "; QKT.CNF is unchanged\n";
  const std::vector<Refusal> utf8Refusals{
      {"systemFile=€",
       "systemFile: the character '€' (U+20AC) is not in the file's code page ('€')"},
      {"systemFile=\xC9"
       "COLE",
       "systemFile: the byte \\xC9 is no character of UTF-8, the locale's encoding ('\\xC9COLE')"},
      {"topEndFrequency=Ä", "topEndFrequency: not a number ('Ä')"},
      {"Äbc=1", "Äbc: unknown key; QKT.CNF is unchanged\n"},
  };
  std::vector<Locale> cases;
  for (const char* name : {"C.UTF-8", "C", "POSIX"}) {
    cases.push_back(
        {name, {std::string("LC_ALL=") + name}, "ÉCOLE", "A╬¶", "\"A╬\\x14\"", true, utf8Refusals});
  }
  if (latin1) {
    cases.push_back({"fr_FR.ISO-8859-1",
                     {"LOCPATH=" + locales.path(), "LC_ALL=fr_FR.ISO-8859-1"},
                     "\xC9"
                     "COLE",
                     "A\\xCE\xB6",
                     "\"A\\xCE\\x14\"",
                     false,
                     {{"systemFile=\xCA",
                       "systemFile: the character '\xCA' (U+00CA) is not in "
                       "the file's code page ('\xCA')"},
                      {"topEndFrequency=\xC4", "topEndFrequency: not a number ('\xC4')"}}});
  }
  TempDirectory written;
  // ÉCOLE ╬ in the file's code page.
  written.Write(configFileName,
                std::string("\"\x90") + "COLE \xCE\"\r\n" + ExampleConfig().substr(12));
  const testing::Launch inUtf8{{}, {"LC_ALL=C.UTF-8"}, {}, {}, false};
  const std::string utf8Keys = RunConfigProgram(written.path(), {"--print=keys"}, "", inUtf8).out;
  EXPECT_EQ(utf8Keys.rfind("systemFile=ÉCOLE ╬\n", 0), 0u) << utf8Keys;
  written.Write("written.keys", utf8Keys);
  for (const Locale& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::Launch launch{{}, c.environment, {}, {}, false};
    const auto run = [&](const TempDirectory& in, const std::vector<std::string>& arguments) {
      return RunConfigProgram(in.path(), arguments, "", launch);
    };
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const Outcome set = run(directory, {"--set", "-v", "systemFile=" + c.ecole});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.out, "-systemFile=MAINLINE\n+systemFile=" + c.ecole + "\n");
    EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).systemFile,
              "\x90"
              "COLE");
    EXPECT_EQ(run(directory, {"--get", "systemFile"}).out, c.ecole + "\n");
    EXPECT_EQ(run(directory, {"--diff"}).out,
              "-systemFile=MAINLINE\n+systemFile=" + c.ecole + "\n");
    EXPECT_NE(run(directory, {"--print=json"}).out.find("\"systemFile\": \"ÉCOLE\""),
              std::string::npos);
    const std::string saved = directory.Read(configFileName);
    for (const Refusal& refusal : c.refusals) {
      SCOPED_TRACE(refusal.change);
      const Outcome refused = run(directory, {"--set", refusal.change});
      EXPECT_EQ(refused.status, 2);
      EXPECT_EQ(refused.out, "");
      EXPECT_EQ(refused.err.rfind("vantorel-config: " + refusal.err, 0), 0u) << refused.err;
      EXPECT_TRUE(refused.err.ends_with(unchanged)) << refused.err;
    }
    EXPECT_EQ(directory.Read(configFileName), saved);

    // What the locale's encoding cannot show, and a control character, go out escaped.
    EXPECT_EQ(run(directory, {"--set", "systemFile=\"A\\xCE\\x14\""}).status, 0);
    EXPECT_EQ(run(directory, {"--get", "systemFile"}).out, c.shown + "\n");
    const Outcome keys = run(directory, {"--print=keys"});
    EXPECT_EQ(keys.out.rfind("systemFile=" + c.keys + "\n", 0), 0u) << keys.out;
    TempDirectory loaded;
    EXPECT_EQ(RunConfigProgram(loaded.path(), {"--load", "-", "--create"}, keys.out, launch).status,
              0);
    EXPECT_EQ(LoadConfigFromBytes(loaded.Read(configFileName)).systemFile, "A\xCE\x14");

    // Key lines that C.UTF-8 wrote.
    const Outcome fromUtf8 = run(loaded, {"--load", written.PathOf("written.keys")});
    EXPECT_EQ(fromUtf8.status, c.loadsUtf8Keys ? 0 : 2) << fromUtf8.err;
    if (c.loadsUtf8Keys) {
      EXPECT_EQ(run(loaded, {"--diff", "QKT.CNF", written.PathOf(configFileName)}).status, 0);
    }
  }
  if (!latin1) GTEST_SKIP() << "skipped Latin-1: localedef cannot make fr_FR.ISO-8859-1 here";
}

// While a dialogue edits the directory, a scripted change is refused and writes nothing; the
// dialogue's save then goes through.
TEST(ScriptProcessTest, TheLockKeepsAScriptOutWhileADialogueEdits) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  testing::RunningProgram dialogue(directory.path(), {});
  ASSERT_TRUE(dialogue.WaitForOutput("Please select either 1 or 2 ? "));
  const auto before = Snapshot(directory.path());
  const Outcome refused =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550", "-v"});
  EXPECT_EQ(refused.status, 5);  // the lock's own status, which a script may wait on
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("vantorel-config: QKT.CNF: failure 75 in line# 310: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(Snapshot(directory.path()), before);
  // A read takes no lock.
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "topEndFrequency"}).out, "450\n");
  EXPECT_EQ(dialogue.Finish("2\n4\n").status, 0);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}).status, 0);
}

// Scripts started together in one directory: each saves whole or is refused by the lock, and
// the file is at the end the save of one of those that saved.
TEST(ScriptProcessTest, ConcurrentScriptsSaveWholeOrNotAtAll) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  std::vector<std::unique_ptr<testing::RunningProgram>> runs;
  for (int i = 0; i < 8; ++i) {
    runs.push_back(std::make_unique<testing::RunningProgram>(
        directory.path(),
        std::vector<std::string>{"--set", "topEndFrequency=" + std::to_string(500 + i)}));
  }
  std::vector<Real> saved;
  for (int i = 0; i < 8; ++i) {
    const Outcome outcome = runs[i]->Finish("");
    ASSERT_TRUE(outcome.status == 0 || outcome.status == 5) << outcome.err;
    if (outcome.status == 0) saved.push_back(static_cast<Real>(500 + i));
    if (outcome.status == 5) {
      EXPECT_NE(outcome.err.find("another run holds the lock"), std::string::npos) << outcome.err;
    }
  }
  ASSERT_FALSE(saved.empty());
  const Real last = LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency;
  EXPECT_NE(std::find(saved.begin(), saved.end(), last), saved.end());
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(directory.Names(), (Names{".QKT.CNF.history", configFileName, backupFileName}));
}

TEST(ScriptProcessTest, AScriptedSaveKeepsTheLinkOwnerAndMode) {
  TempDirectory directory;
  ASSERT_EQ(::mkdir(directory.PathOf("real").c_str(), 0755), 0);
  directory.Write("real/QKT.CNF", ExampleConfig());
  ASSERT_EQ(::chmod(directory.PathOf("real/QKT.CNF").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real/QKT.CNF", directory.PathOf(configFileName).c_str()), 0);
  // A second name of the file, which keeps the old content and is told of.
  ASSERT_EQ(
      ::link(directory.PathOf("real/QKT.CNF").c_str(), directory.PathOf("real/OTHER.CNF").c_str()),
      0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(directory.PathOf("real/QKT.CNF").c_str(), 65534, 65534), 0);
  }

  const Outcome outcome =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550", "dcCount=0"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "vantorel-config: 'QKTCNF.BAK' is a copy that only its owner may read: 'QKT.CNF' "
            "leads into another directory, whose permissions it does not share\n"
            "vantorel-config: 'QKT.CNF' had 1 other name (a hard link), which still names the "
            "old content\n");
  struct stat link {};
  ASSERT_EQ(::lstat(directory.PathOf(configFileName).c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  struct stat target {};
  ASSERT_EQ(::stat(directory.PathOf("real/QKT.CNF").c_str(), &target), 0);
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(target.st_uid, 65534u);
    EXPECT_EQ(target.st_gid, 65534u);
  }
  const SystemConfig saved = LoadConfigFromBytes(directory.Read("real/QKT.CNF"));
  EXPECT_EQ(saved.topEndFrequency, 550);
  EXPECT_EQ(saved.dcCount, 0);
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(directory.Read("real/OTHER.CNF"), ExampleConfig());
  // The history stands beside the file that the save wrote, under that file's name.
  EXPECT_TRUE(std::filesystem::is_directory(directory.PathOf("real/.QKT.CNF.history")));
  EXPECT_FALSE(std::filesystem::exists(directory.PathOf(".QKT.CNF.history")));
  if (!root) GTEST_SKIP() << "another owner needs root; the link and the mode were kept";
}

// Output that cannot be written is trouble: 1, and for --diff 2, whose 1 means a difference.
TEST(ScriptProcessTest, AnOutputThatCannotBeWrittenIsTrouble) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  directory.Write("other", "\"OTHER\"\r\n" + ExampleConfig().substr(12));
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "systemFile"}, "", full).status, 1);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--print=json"}, "", full).status, 1);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--diff", "other", "QKT.CNF"}).status, 1);
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--diff", "other", "QKT.CNF"}, "", full).status, 2);
}

// A change whose output cannot be written tells whether it saved: to a full disk, or to a pipe
// whose reader has gone (which ends no program before it has said so).
TEST(ScriptProcessTest, AChangeWhoseOutputFailsTellsWhetherItSaved) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  const testing::Launch gone{{}, {}, {}, {}, true};
  const std::string saved =
      "vantorel-config: QKT.CNF was saved, but the output cannot be written: ";
  struct Case {
    std::vector<std::string> arguments;
    testing::Launch launch;
    std::string err;
    Real topEnd;  // in the file afterwards
  };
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
  ASSERT_EQ(::mkfifo(directory.PathOf("pipe").c_str(), 0644), 0);
  ASSERT_EQ(::mkdir(directory.PathOf("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(directory.PathOf("sub/QKT.CNF").c_str(), 0644), 0);
  const bool device = ::mknod(directory.PathOf("null").c_str(), S_IFCHR | 0644, makedev(1, 3)) == 0;
  const testing::Launch closedInput{{"sh", "-c", "exec \"$0\" \"$@\" <&-"}, {}, {}, {}, false};
  const std::string notRegular =
      ", not a regular file (--load - reads the standard input); QKT.CNF "
      "is unchanged\n";
  struct Case {
    std::vector<std::string> arguments;
    testing::Launch launch;
    std::string err;
  };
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
       "vantorel-config: sub/QKT.CNF: failure 75 in line# 310: sub/QKT.CNF cannot be opened for "
       "reading: access refused (a named pipe, not a regular file); sub/QKT.CNF is unchanged\n"},
  };
  if (device) {
    cases.push_back(
        {{"--load", "null"}, {}, "vantorel-config: null: cannot be read: a device" + notRegular});
  }
  const auto before = Snapshot(directory.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
  EXPECT_EQ(Snapshot(directory.path()), before);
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
  const testing::Launch asNobody{
      {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, {}, {}, {}, false};
  if (RunConfigProgram(directory.path(), {"--version"}, "", asNobody).status != 0) {
    GTEST_SKIP() << "skipped: setpriv cannot run the program as user 65534 here";
  }
  const auto before = Snapshot(directory.path());
  const Outcome refused =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}, "", asNobody);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err.rfind("vantorel-config: QKT.CNF: failure 75 in line# 2120: ", 0), 0u)
      << refused.err;
  EXPECT_EQ(Snapshot(directory.path()), before);

  ::chmod(directory.PathOf(configFileName).c_str(), 0666);
  const Outcome written =
      RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"}, "", asNobody);
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.err,
            "vantorel-config: no backup was kept: it could not be made: Permission denied\n"
            "vantorel-config: the history of saves was not kept: .QKT.CNF.history: Permission "
            "denied\n"
            "vantorel-config: QKT.CNF was written over in place, not replaced in one step: the "
            "directory refuses a new file\n");
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
  EXPECT_EQ(directory.PermissionBits(configFileName), 0666u);
}

// Each message says what is so, and the status and the directory afterwards agree with it.
TEST(ScriptProcessTest, EachMessageSaysWhatIsSo) {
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
  const auto danglingLink = [](const TempDirectory& d) {
    ::unlink(d.PathOf(configFileName).c_str());
    ::symlink("gone/QKT.CNF", d.PathOf(configFileName).c_str());
  };
  const std::string linkFailure =
      "QKT.CNF: failure 53 in line# 310: QKT.CNF cannot be opened for reading: file not found (a "
      "link to a missing file, 'gone/QKT.CNF')";
  const testing::Launch full{{}, {}, {}, "/dev/full", false};
  const std::string cannotWrite =
      "vantorel-config: the output cannot be written: No space left on device\n";
  const std::vector<Case> cases{
      {"a raw control-Z in a file of changes, which no form of a value carries",
       [](const TempDirectory& d) {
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
    struct stat status {};
    if (::lstat(directory.PathOf(configFileName).c_str(), &status) != 0) return std::nullopt;
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return directory.Read(configFileName);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    c.make(directory);
    const std::optional<std::string> before = configBytes(directory);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(directory.Names(), c.names);
    EXPECT_EQ(configBytes(directory), before);  // no message here is of a save that was made
  }
}

// Messages that once said more or less than what was so: a wait too long for the clock (which
// gave up at once), a change by another program during an edit (once "the system refused the
// file operation"), a first save whose backup the directory refuses (once promised to the next
// save), a directory that cannot be entered and an empty key (usage errors).
TEST(ScriptProcessTest, EachMessageOfTheseCasesIsTrue) {
  struct Case {
    const char* what;
    std::function<void(const TempDirectory&)> make;  // the directory beside the example QKT.CNF
    std::vector<std::string> arguments;
    testing::Launch launch;
    int status;
    std::string err;
    std::optional<std::string> after;  // QKT.CNF afterwards, its stamp aside; nothing: as it was
  };
  const auto withoutStamp = [](std::string bytes) {
    const std::size_t stamp = bytes.rfind("\"Conf. on ");
    if (stamp != std::string::npos) bytes.erase(stamp);
    return bytes;
  };
  // The directory's run lock held by a process of the prefix for half a second after the
  // program starts, then let go.
  const testing::Launch lockedAWhile{
      {"sh", "-c", "exec 9<. && flock 9 && { sleep 0.5 & } && exec 9<&- \"$0\" \"$@\""},
      {},
      {},
      {},
      false};
  const auto edited = [](std::string bytes) {
    bytes.replace(bytes.find("\n450\r"), 4, "\n500");
    return bytes;
  };
  const std::string usage = "\nTry 'vantorel-config --help' for more information.\n";
  std::vector<Case> cases{
      {"a wait beyond the clock's range waits for ever",
       [](const TempDirectory&) {},
       {"--set", "--wait=9.3e9", "topEndFrequency=500"},
       lockedAWhile,
       0,
       "",
       edited(ExampleConfig())},
      {"a wait of 1e20 s too",
       [](const TempDirectory&) {},
       {"--set", "--wait=1e20", "topEndFrequency=500"},
       lockedAWhile,
       0,
       "",
       edited(ExampleConfig())},
      {"another program changes QKT.CNF during the edit",
       [](const TempDirectory& d) {
         d.Write("ed.sh", "sed -i 's/^topEndFrequency=.*/topEndFrequency=500/' \"$1\"\nprintf '" +
                              testing::othersEdit.substr(0, testing::othersEdit.find('\r')) +
                              "\\r\\n450\\r\\n' >QKT.CNF\n");
       },
       {"--edit"},
       {{}, {"EDITOR=sh ./ed.sh"}, {}, {}, false},
       1,
       "vantorel-config: QKT.CNF: failure 51 in line# 2120: the save did not complete: QKT.CNF "
       "was changed by someone else since it was loaded; it was not saved over\n"
       "vantorel-config: QKTCNF.BAK was not made: the first save failed, and the next one makes "
       "it\n"
       "vantorel-config: the edited form is kept in QKTCNF.EDT\n",
       "\"SOMEONE ELSE\"\r\n450\r\n"},
      {"an empty directory",
       [](const TempDirectory&) {},
       {"-C", "", "--check"},
       {},
       2,
       "vantorel-config: option '-C' needs a directory" + usage,
       {}},
      {"a directory that is not there",
       [](const TempDirectory&) {},
       {"-C", "/nonexistent", "--check"},
       {},
       2,
       "vantorel-config: cannot enter the directory '/nonexistent': No such file or directory" +
           usage,
       {}},
      {"--get= names no key",
       [](const TempDirectory&) {},
       {"--get="},
       {},
       2,
       "vantorel-config: --get: a key is missing ('' names none)" + usage,
       {}},
  };
  if (::geteuid() == 0) {
    // Another user in a directory it may not write, QKT.CNF its own: the save writes in place,
    // where the file size limit stops it; the backup that the directory refused would be
    // refused to the next save too.
    cases.push_back(
        {"a first save in place fails where the directory refuses the backup",
         [](const TempDirectory& d) {
           ::chmod(d.path().c_str(), 0755);
           (void)!::chown(d.PathOf(configFileName).c_str(), 65534, 65534);
         },
         {"--set", "topEndFrequency=500"},
         {{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "sh", "-c",
           "ulimit -f 0 && exec \"$0\" \"$@\""},
          {},
          {},
          {},
          false},
         1,
         "vantorel-config: QKT.CNF: failure 61 in line# 2130: the save did not complete (file "
         "size limit (ulimit -f) reached); QKT.CNF is unchanged\n"
         "vantorel-config: QKTCNF.BAK was not made: it could not be made either (Permission "
         "denied)\n",
         {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    c.make(directory);
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments, "", c.launch);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(withoutStamp(directory.Read(configFileName)),
              withoutStamp(c.after.value_or(ExampleConfig())));
    EXPECT_FALSE(directory.Exists(backupFileName) && !c.after) << "a failed save left a backup";
  }
  if (::geteuid() != 0) GTEST_SKIP() << "skipped the save in place: needs root for another user";
}

// The rescue notice of a run that ends without saving names the command that puts its changes
// in place, and that command does.
TEST(ScriptProcessTest, TheRescueNoticeNamesTheRestoreThatPutsTheChangesInPlace) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const Outcome ended = RunConfigProgram(directory.path(), {}, "2\n1\nNEWNAME\n");
  ASSERT_EQ(ended.status, 130);
  const std::string restore = "--restore '";
  const std::size_t at = ended.err.find(restore);
  ASSERT_NE(at, std::string::npos) << ended.err;
  const std::size_t start = at + restore.size();
  const std::string copy = ended.err.substr(start, ended.err.find('\'', start) - start);
  const Outcome restored = RunConfigProgram(directory.path(), {"--restore", copy});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).systemFile, "NEWNAME");
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
}

// Values that a later command would refuse are refused when they are set, and a field of the
// file that holds no number is printed as the record holds it (0), told of on standard error
// with the status of warnings; --restore of such a file takes --force.
TEST(ScriptProcessTest, WhatALaterCommandWouldRefuseIsToldAtOnce) {
  TempDirectory directory;
  std::string noNumber = ExampleConfig();
  noNumber.replace(noNumber.find("48,40"), 5, "48,N/A");
  directory.Write(configFileName, ExampleConfig());
  directory.Write("na.cnf", noNumber);
  const int line = 1 + static_cast<int>(std::count(
                           noNumber.begin(), noNumber.begin() + noNumber.find("48,N/A"), '\n'));
  const auto told = [&](const std::string& name) {
    return "vantorel-config: " + name + ":" + std::to_string(line) +
           ":4: feederLevelLo: the field \"N/A\" holds no number; it reads, and is shown, as 0 "
           "(--check tells more)\n";
  };
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // the start of standard error
  };
  for (const Case& c : std::vector<Case>{
           {{"--set", "systemFile=\"A\\x00B\""},
            2,
            "",
            "vantorel-config: systemFile: a NUL byte, which a load takes for a damaged file"},
           {{"--set", "topEndFrequency=1E-50"},
            2,
            "",
            "vantorel-config: topEndFrequency: too small for a single-precision number"},
           {{"--set", "topEndFrequency=-1E-306"},
            2,
            "",
            "vantorel-config: topEndFrequency: too small for a single-precision number"},
           {{"--get", "-f", "na.cnf", "feederLevelLo", "trunkLevelHi"},
            3,
            "0\n46\n",
            told("na.cnf")},
           {{"--get", "-f", "na.cnf", "trunkLevelHi"}, 0, "46\n", ""},
           {{"--print=keys", "-f", "na.cnf"}, 3, "systemFile=MAINLINE\n", told("na.cnf")},
           {{"--print=json", "-f", "na.cnf"}, 3, "{", told("na.cnf")},
           {{"--diff", "QKT.CNF", "na.cnf"},
            3,
            "-feederLevelLo=40\n+feederLevelLo=0\n",
            told("na.cnf")},
           {{"--restore", "na.cnf"}, 3, "", "vantorel-config: na.cnf:"},
       }) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    const auto before = Snapshot(directory.path());
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << outcome.out;
    EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err) << outcome.err;
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
  const Outcome forced = RunConfigProgram(directory.path(), {"--restore", "--force", "na.cnf"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find("; restored as read (--force)\n"), std::string::npos) << forced.err;
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--get", "feederLevelLo"}).out, "0\n");
  EXPECT_EQ(RunConfigProgram(directory.path(), {"--check"}).status, 0);
}

// Run with -C, a command names each file in its messages by the path that it took, so that a
// failure in a loop over directories names its directory.
TEST(ScriptProcessTest, AMessageNamesTheFileByThePathOfItsDirectory) {
  TempDirectory directory;
  ASSERT_EQ(::mkdir(directory.PathOf("net").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(directory.PathOf("net/12").c_str(), 0755), 0);
  directory.Write("net/12/QKT.CNF", "\"cut");
  const std::string net = directory.PathOf("net");
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"-C", net + "/12", "--set", "dcCount=0"},
            1,
            "vantorel-config: " + net + "/12/QKT.CNF:1:5: failure 62 in line# 320: "},
           {{"-C", net, "-C", "12", "--get", "dcCount"},
            1,
            "vantorel-config: " + net + "/12/QKT.CNF:1:5: failure 62 in line# 320: "},
           {{"-C", "net", "-C", "12", "--load", "raise.keys"},
            1,
            "vantorel-config: net/12/raise.keys: cannot be read: No such file or directory; "
            "net/12/QKT.CNF is unchanged\n"},
           {{"-C", "net/12", "--diff", "QKTCNF.BAK", "QKT.CNF"},
            2,
            "vantorel-config: net/12/QKTCNF.BAK: failure 53 in line# 310: there is no such file\n"},
       }) {
    SCOPED_TRACE(c.arguments.back());
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err.substr(0, c.err.size()), c.err) << outcome.err;
  }
}

}  // namespace
}  // namespace vantorel
