// --edit as the built program runs it, with editors that are shell scripts: the save it makes
// (the same bytes, backup and stamp as --set makes of the same changes), the choice of editor
// and its command line, a refused form without a terminal, the lock against a dialogue started
// during the edit, a termination while the editor runs, another user's swap of the form, and
// what a killed edit leaves to the next runs.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/edit_session.h"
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
std::string EditorFile(const TempDirectory& directory, const std::string& name,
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
  const std::string editor = EditorFile(tools, "editor.sh", threeChanges);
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

// $VISUAL before $EDITOR, each a shell command line run as `sh -c 'LINE "$@"' LINE FORM`: an
// assignment before the command, a compound command, a comment, a list, a path with blanks and
// quotes, an editor with options of its own found on $PATH. The form's path reaches the editor as
// an argument, never as shell text.
TEST(EditProcessTest, TheEditorIsAShellCommandLine) {
  TempDirectory tools;
  ASSERT_EQ(::mkdir(tools.PathOf("my tools").c_str(), 0755), 0);
  // Each editor checks what it was given and sets the top end frequency to 600.
  const std::string edit =
      "[ -f \"$1\" ] || exit 8\n"
      "sed -i 's/^topEndFrequency=.*/topEndFrequency=600/' \"$1\"\n";
  const std::string plain = EditorFile(tools, "plain.sh", edit);
  const std::string blanks = EditorFile(tools, "my tools/it's ed", edit);
  EditorFile(tools, "code", "[ \"$1\" = --wait ] || exit 9\nshift\n" + edit);
  const std::string cLocale = EditorFile(tools, "c.sh", "[ \"$LC_ALL\" = C ] || exit 7\n" + edit);
  const char* systemPath = std::getenv("PATH");
  const std::string path =
      "PATH=" + tools.path() + ":" + (systemPath != nullptr ? systemPath : "/usr/bin:/bin");
  struct Case {
    const char* what;
    std::vector<std::string> environment;
    int status;
  };
  for (const Case& c : std::vector<Case>{
           {"an assignment before the command", {"EDITOR=LC_ALL=C " + cLocale}, 0},
           {"a compound command",
            {"EDITOR=if [ -n \"$HOME\" ]; then " + plain + " \"$1\"; else false; fi"},
            0},
           {"a comment", {"EDITOR=" + plain + " # the one I like"}, 0},
           {"a list", {"EDITOR=true && " + plain}, 0},
           {"a path with blanks and a quote", {"EDITOR=\"" + blanks + "\""}, 0},
           {"options of its own, found on the path", {path, "EDITOR=code --wait"}, 0},
           {"$VISUAL first", {path, "VISUAL=code --wait", "EDITOR=false"}, 0},
           {"an empty $VISUAL is passed over", {path, "VISUAL=", "EDITOR=code --wait"}, 0},
           {"an editor that fails", {"VISUAL=false"}, 1},
       }) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const Outcome outcome =
        RunConfigProgram(directory.path(), {"--edit"}, "", WithEnvironment(c.environment));
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    if (c.status == 0) {
      EXPECT_EQ(outcome.err, "");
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

// The script that the shell runs for an editor's command line: the form's "$@" after the line,
// before a comment at its end, and not after a compound command, which finds the form in "$1".
TEST(EditProcessTest, TheFormFollowsTheCommandLineWhereTheShellTakesIt) {
  struct Case {
    std::string line;
    std::string script;
  };
  for (const Case& c : std::vector<Case>{
           {"vi", "vi \"$@\""},
           {"code --wait \n", "code --wait \"$@\""},
           {"myed # note", "myed \"$@\" # note"},
           {"myed; # note", "myed; \"$@\" # note"},
           {"vi -c 'set ft=#x' a#b \"#\" \\#", "vi -c 'set ft=#x' a#b \"#\" \\# \"$@\""},
           {"vi ${#HOME} $#", "vi ${#HOME} $# \"$@\""},
           {"vi $(echo '#' ')') # x", "vi $(echo '#' ')') \"$@\" # x"},
           {"# vi\nvim", "# vi\nvim \"$@\""},
           {"if true; then vi \"$1\"; fi", "if true; then vi \"$1\"; fi"},
           {"for f; do vi \"$f\"; done  # each", "for f; do vi \"$f\"; done  # each"},
           {"case x in x) vi \"$1\";; esac", "case x in x) vi \"$1\";; esac"},
           {"{ vi \"$1\"; }", "{ vi \"$1\"; }"},
           {"(vi \"$1\")", "(vi \"$1\")"},
           {"echo fi", "echo fi \"$@\""},
           {"vi 'fi'", "vi 'fi' \"$@\""},
       }) {
    EXPECT_EQ(EditorScript(c.line), c.script) << c.line;
  }
  TempDirectory bin;
  EditorFile(bin, "editor", "exit 0\n");
  const std::string withEditor = "/nonexistent:" + bin.path();
  EXPECT_EQ(EditorCommand(nullptr, nullptr, withEditor.c_str()), "editor");
  EXPECT_EQ(EditorCommand(nullptr, "", "/nonexistent"), "vi");
  EXPECT_EQ(EditorCommand("", "ed", nullptr), "ed");
}

// A refused value with the standard input not a terminal: exit 2, nothing saved, and the form
// kept with the refusals at its top, under the name the message gives.
TEST(EditProcessTest, ARefusedFormWithoutATerminalIsKeptAndNamed) {
  TempDirectory tools;
  const std::string editor =
      EditorFile(tools, "bad.sh", "sed -i 's/^topEndFrequency=.*/topEndFrequency=abc/' \"$1\"\n");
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
      EditorFile(tools, "meanwhile.sh",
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

// A termination while the editor runs reaches the editor, also behind a shell that stays (a
// list), and so does a break or quit that another process sends (kill, not the terminal's keys):
// the editor, which has written the form and then ends well, saves nothing. QKT.CNF is
// untouched, the form is kept and named, the program ends by the signal, and the lock is free.
TEST(EditProcessTest, ASignalToEndTheEditReachesTheEditorAndSavesNothing) {
  TempDirectory tools;
  const std::string editor = EditorFile(
      tools, "slow.sh",
      "for signal in TERM INT QUIT; do\n"
      "  trap \"echo $signal >\\\"\\$TOOLS/got\\\"; kill \\$pid 2>/dev/null; exit 0\" $signal\n"
      "done\n"
      "sed -i 's/^topEndFrequency=.*/topEndFrequency=600/' \"$1\"\n"
      "sleep 30 >/dev/null 2>&1 &\npid=$!\n"
      "echo started >\"$TOOLS/started\"\nwait\n");
  struct Case {
    int signal;
    const char* name;
    std::string command;
  };
  for (const Case& c : std::vector<Case>{
           {SIGTERM, "TERM", editor},
           {SIGTERM, "TERM", "true && " + editor},
           {SIGINT, "INT", editor},
           {SIGQUIT, "QUIT", "true && " + editor},
       }) {
    SCOPED_TRACE(c.command);
    ::unlink(tools.PathOf("started").c_str());
    ::unlink(tools.PathOf("got").c_str());
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    testing::RunningProgram program(
        directory.path(), {"--edit"},
        WithEnvironment({"EDITOR=" + c.command, "TOOLS=" + tools.path()}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (access(tools.PathOf("started").c_str(), F_OK) != 0 &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(access(tools.PathOf("started").c_str(), F_OK), 0);
    ::kill(program.Id(), c.signal);
    const Outcome outcome = program.Finish("");
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(tools.Read("got"), std::string(c.name) + "\n");
    EXPECT_EQ(outcome.err, "vantorel-config: the edit was interrupted (SIG" + std::string(c.name) +
                               "); QKT.CNF is unchanged; the edited form is kept in QKTCNF.EDT\n");
    EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
    EXPECT_TRUE(directory.Exists("QKTCNF.EDT"));
    const Outcome after = RunConfigProgram(directory.path(), {"--set", "topEndFrequency=550"});
    EXPECT_EQ(after.status, 0) << after.err;
  }
}

// Runs `command` as user 65534 through setpriv; the shell command's start.
constexpr const char* asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

// Whether this test may act as user 65534: root, with setpriv installed.
bool MayRunAsNobody() {
  return ::geteuid() == 0 &&
         std::system((std::string(asNobody) + " true >/dev/null 2>&1").c_str()) == 0;
}

// Waits until the file `path` exists; false after 20 s.
bool AwaitFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Root edits in a directory that user 65534 owns. While the editor runs, that user renames a
// name of their own over the form: a link to a file that only root may read, or a file of
// theirs. Neither is read: nothing is saved, QKT.CNF and the secret are as they were, and no
// byte of the secret or of the planted file reaches the output.
TEST(EditProcessTest, AFormSwappedByAnotherUserDuringTheEditIsRefusedUnread) {
  if (!MayRunAsNobody()) GTEST_SKIP() << "skipped: needs root and setpriv to act as user 65534";
  TempDirectory secrets;
  const std::string secretText = "topEndFrequency=999\nsecret line 0451\n";
  secrets.Write("secret", secretText);
  ASSERT_EQ(::chmod(secrets.PathOf("secret").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string plant;  // makes "planted" as user 65534
    std::string became;
  };
  for (const Case& c : std::vector<Case>{
           {"a link to a file only root may read", "ln -s \"$SECRET\" planted",
            "cannot be read: it is now a symbolic link, not a regular file"},
           {"a file of that user's",
            "echo topEndFrequency=998 >planted && echo planted line 0452 >>planted",
            "is not taken: it now belongs to user nobody (uid 65534)"},
       }) {
    SCOPED_TRACE(c.name);
    TempDirectory tools;
    const std::string editor = EditorFile(
        tools, "swap.sh",
        std::string(asNobody) + " sh -c '" + c.plant + " && mv -f planted \"$1\"' sh \"$1\"\n");
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    ASSERT_EQ(::chown(directory.path().c_str(), 65534, 65534), 0);
    const Outcome outcome = RunConfigProgram(
        directory.path(), {"--edit"}, "",
        WithEnvironment({"EDITOR=" + editor, "SECRET=" + secrets.PathOf("secret")}));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "vantorel-config: QKTCNF.EDT: the edited form " + c.became +
                               "; nothing was saved; QKT.CNF is unchanged\n");
    EXPECT_EQ(outcome.out, "");
    for (const char* secret : {"999", "0451", "998", "0452"}) {
      EXPECT_EQ((outcome.out + outcome.err).find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
    EXPECT_FALSE(directory.Exists(backupFileName));
    EXPECT_EQ(secrets.Read("secret"), secretText);
    struct stat status {};
    ASSERT_EQ(::lstat(directory.PathOf("QKTCNF.EDT").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);  // the planted name is left to its owner
  }
}

// What a killed --edit leaves behind: its form, as it was written or with the operator's change
// in it, and here also a save's temporary file under the number of a process that runs (the
// first one's). The next run that takes the lock, a --set or a dialogue that saves, removes the
// temporary and the form as written, and keeps the changed form, which the next --edit names
// and --load takes.
TEST(EditProcessTest, AKilledEditsFormIsRemovedAsWrittenAndNamedChanged) {
  struct Case {
    const char* name;
    std::string change;  // what the editor does before it is left waiting
    bool changed;
    std::vector<std::string> next;  // the next run's arguments
    std::string input;              // and its input
  };
  const std::string raise = "sed -i 's/^topEndFrequency=.*/topEndFrequency=550/' \"$1\"\n";
  const std::vector<std::string> set = {"--set", "tapCount=0"};
  for (const Case& c : std::vector<Case>{
           {"left as written, then --set", "", false, set, ""},
           {"left as written, then the dialogue", "", false, {}, "2\n4\n"},
           {"changed, then --set", raise, true, set, ""},
           {"changed, then the dialogue", raise, true, {}, "2\n4\n"},
       }) {
    SCOPED_TRACE(c.name);
    TempDirectory tools;
    const std::string editor =
        EditorFile(tools, "killed.sh",
                   c.change +
                       "echo $$ >\"$TOOLS/pid.new\" && mv \"$TOOLS/pid.new\" "
                       "\"$TOOLS/editor.pid\"\nexec sleep 30 </dev/null >/dev/null 2>&1\n");
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    {
      testing::RunningProgram program(
          directory.path(), {"--edit"},
          WithEnvironment({"EDITOR=" + editor, "TOOLS=" + tools.path()}));
      ASSERT_TRUE(AwaitFile(tools.PathOf("editor.pid")));
      ::kill(program.Id(), SIGKILL);
      // The editor goes too, before the run's end is awaited: the shell that ran it holds the
      // run's output open until it ends.
      ::kill(std::stoi(tools.Read("editor.pid")), SIGKILL);
      const Outcome killed = program.Finish("");
      EXPECT_EQ(killed.signal, SIGKILL);
    }
    ASSERT_TRUE(directory.Exists("QKTCNF.EDT"));
    const std::string stale = ".QKT.CNF.1.tmp";
    directory.Write(stale, "half");

    const Outcome next = RunConfigProgram(directory.path(), c.next, c.input);
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.err, "");
    EXPECT_FALSE(directory.Exists(stale));
    EXPECT_EQ(directory.Exists("QKTCNF.EDT"), c.changed);

    const Outcome edit =
        RunConfigProgram(directory.path(), {"--edit"}, "", WithEnvironment({"EDITOR=true"}));
    EXPECT_EQ(edit.status, 0) << edit.err;
    EXPECT_EQ(edit.err, std::string(c.changed ? "vantorel-config: an earlier edit was left in "
                                                "QKTCNF.EDT; load it with --load, or remove it\n"
                                              : "") +
                            "vantorel-config: the form was left as it was; nothing was saved\n");
    if (c.changed) {
      const Outcome load = RunConfigProgram(directory.path(), {"--load", "QKTCNF.EDT"});
      EXPECT_EQ(load.status, 0) << load.err;
      EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
    }
  }
}

}  // namespace
}  // namespace vantorel
