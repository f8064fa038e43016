// --edit as the built program runs it, with editors that are shell scripts: the save it makes
// (the same bytes, backup and stamp as --set makes of the same changes), the choice of editor
// and its command line, a refused form without a terminal, the lock against a dialogue started
// during the edit, and a termination while the editor runs.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Launch;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::TempDirectory;

// A start of the program with these environment settings added.
Launch WithEnvironment(std::vector<std::string> environment) {
  Launch launch;
  launch.environment = std::move(environment);
  return launch;
}

// An editor: a shell script, made executable, in `directory`; its path.
std::string EditorScript(const TempDirectory& directory, const std::string& name,
                         const std::string& body) {
  directory.Write(name, "#!/bin/sh\n" + body);
  const std::string path = directory.path() + "/" + name;
  ::chmod(path.c_str(), 0755);
  return path;
}

constexpr const char* threeChanges =
    "sed -i -e 's/^topEndFrequency=.*/topEndFrequency=550/' "
    "-e 's/^dcs.1.hiLoss=.*/dcs.1.hiLoss=1.75/' -e 's/^systemFile=.*/systemFile=SOUTH/' \"$1\"\n";

// An editor that changes three values saves them in one save: the file and its backup are byte
// for byte what --set makes of the same three changes.
TEST(EditProcessTest, AnEditorThatChangesThreeValuesSavesThemAsSetWould) {
  TempDirectory tools;
  const std::string editor = EditorScript(tools, "editor.sh", threeChanges);
  TempDirectory edited;
  TempDirectory set;
  edited.Write(configFileName, ExampleConfig());
  set.Write(configFileName, ExampleConfig());
  const Outcome outcome =
      RunConfigProgram(edited.path(), {"--edit", "-v"}, "", WithEnvironment({"EDITOR=" + editor}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out,
            "-systemFile=MAINLINE\n+systemFile=SOUTH\n-topEndFrequency=450\n"
            "+topEndFrequency=550\n-dcs.1.hiLoss=1.5\n+dcs.1.hiLoss=1.75\n");
  const Outcome byKeys = RunConfigProgram(
      set.path(), {"--set", "topEndFrequency=550", "dcs.1.hiLoss=1.75", "systemFile=SOUTH"});
  ASSERT_EQ(byKeys.status, 0) << byKeys.err;
  EXPECT_EQ(edited.Read(configFileName), set.Read(configFileName));
  EXPECT_EQ(edited.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(set.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(edited.Names(), set.Names());
}

// $VISUAL before $EDITOR, each a command line run by the shell with the form as its argument, so
// that an editor with options of its own works; a path with a blank and a quote stays one
// argument, never shell text.
TEST(EditProcessTest, TheEditorIsChosenAndRunAsACommandLine) {
  TempDirectory tools;
  const std::string editor =
      EditorScript(tools, "edit it.sh",
                   "[ \"$1\" = --wait ] || exit 9\n[ -f \"$2\" ] || exit 8\n"
                   "sed -i 's/^topEndFrequency=.*/topEndFrequency=600/' \"$2\"\n");
  const std::string quoted = "'" + editor + "' --wait";
  struct Case {
    std::vector<std::string> environment;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {{"VISUAL=" + quoted, "EDITOR=false"}, 0},
           {{"VISUAL=", "EDITOR=" + quoted}, 0},
           {{"VISUAL=false"}, 1},
       }) {
    SCOPED_TRACE(c.environment.front());
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const Outcome outcome =
        RunConfigProgram(directory.path(), {"--edit"}, "", WithEnvironment(c.environment));
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    if (c.status == 0) {
      EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 600);
    } else {
      EXPECT_EQ(outcome.err,
                "vantorel-config: the editor exited with status 1; nothing was saved; QKT.CNF "
                "is unchanged\n");
      EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
    }
    EXPECT_FALSE(directory.Exists("QKTCNF.EDT"));
  }
}

// A refused value with the standard input not a terminal: exit 2, nothing saved, and the form
// kept with the refusals at its top, under the name the message gives.
TEST(EditProcessTest, ARefusedFormWithoutATerminalIsKeptAndNamed) {
  TempDirectory tools;
  const std::string editor =
      EditorScript(tools, "bad.sh", "sed -i 's/^topEndFrequency=.*/topEndFrequency=abc/' \"$1\"\n");
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  // Run from elsewhere with -C: the messages name the files by the path -C led to.
  const Outcome outcome = RunConfigProgram(tools.path(), {"-C", directory.path(), "--edit"}, "",
                                           WithEnvironment({"EDITOR=" + editor}));
  const std::string form = directory.path() + "/QKTCNF.EDT";
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "vantorel-config: " + form +
                             ":15: topEndFrequency: not a number ('abc')\n"
                             "vantorel-config: nothing was saved; " +
                             directory.path() +
                             "/QKT.CNF is unchanged; the edited form is kept in " + form + "\n");
  EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
  const std::string kept = directory.Read("QKTCNF.EDT");
  EXPECT_TRUE(kept.starts_with("# ! Nothing was saved")) << kept;
  EXPECT_NE(kept.find("\n# ! " + form + ":15: topEndFrequency: not a number ('abc')\n"),
            std::string::npos);
  struct stat status {};
  ASSERT_EQ(::stat((directory.path() + "/QKTCNF.EDT").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A dialogue started while the editor runs is refused by the run lock, and the edit saves.
TEST(EditProcessTest, ADialogueStartedDuringTheEditIsRefusedByTheLock) {
  TempDirectory tools;
  const std::string editor =
      EditorScript(tools, "meanwhile.sh",
                   "\"$PROGRAM\" </dev/null >\"$TOOLS/dialogue.out\" 2>\"$TOOLS/dialogue.err\"\n"
                   "echo $? >\"$TOOLS/dialogue.status\"\n" +
                       std::string(threeChanges));
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const Outcome outcome = RunConfigProgram(
      directory.path(), {"--edit"}, "",
      WithEnvironment({"EDITOR=" + editor, "PROGRAM=" VANTOREL_PROGRAM, "TOOLS=" + tools.path()}));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The dialogue's refusal, as when another dialogue holds the directory: 75 at 310.
  EXPECT_EQ(tools.Read("dialogue.status"), "1\n");
  EXPECT_NE(tools.Read("dialogue.err").find(") holds this directory; nothing was changed"),
            std::string::npos)
      << tools.Read("dialogue.err");
  EXPECT_NE(tools.Read("dialogue.out").find(" 75           in line# 310"), std::string::npos);
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
}

// A termination while the editor runs reaches the editor; QKT.CNF is untouched, the form that
// holds nothing typed is removed, the program ends by the signal, and the lock is free again.
TEST(EditProcessTest, ATerminationDuringTheEditLeavesTheFileAndTheLockFree) {
  TempDirectory tools;
  const std::string editor =
      EditorScript(tools, "slow.sh", "echo started >\"$TOOLS/started\"\nexec sleep 30\n");
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  testing::RunningProgram program(directory.path(), {"--edit"},
                                  WithEnvironment({"EDITOR=" + editor, "TOOLS=" + tools.path()}));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (access((tools.path() + "/started").c_str(), F_OK) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(access((tools.path() + "/started").c_str(), F_OK), 0);
  ::kill(program.Id(), SIGTERM);
  const Outcome outcome = program.Finish("");
  EXPECT_EQ(outcome.signal, SIGTERM);
  EXPECT_EQ(outcome.err,
            "vantorel-config: the edit was interrupted (SIGTERM); QKT.CNF is unchanged\n");
  EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
  EXPECT_FALSE(directory.Exists("QKTCNF.EDT"));
  const Outcome after = RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"});
  EXPECT_EQ(after.status, 0) << after.err;
}

}  // namespace
}  // namespace vantorel
