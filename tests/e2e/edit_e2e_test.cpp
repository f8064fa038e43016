// --edit in a real terminal: the editor has the terminal, a refused value is shown with the
// question "Edit again? [Y/n]", and the answer decides: Enter opens the form again (and a good
// value then saves), "n" ends without saving and keeps the form, Ctrl+C at the question breaks
// off with the form kept.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "tests/e2e/tmux_session.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

// An editor that shows on the terminal which round it is in and asks for a key before it
// changes the form: a bad top end frequency on the first round, a good one once the form holds
// the refusals at its top.
constexpr const char* twoRoundEditor =
    "#!/bin/sh\n"
    "if grep -q '^# ! ' \"$1\"; then value=550; echo 'second round'; "
    "else value=abc; echo 'first round'; fi\n"
    "read answer\n"
    "sed -i \"s/^topEndFrequency=.*/topEndFrequency=$value/\" \"$1\"\n";

class EditTerminalTest : public ::testing::Test {
 protected:
  EditTerminalTest() {
    directory.Write(configFileName, ExampleConfig());
    tools.Write("editor.sh", twoRoundEditor);
    ::chmod((tools.path() + "/editor.sh").c_str(), 0755);
  }

  TmuxSession Start() const {
    return TmuxSession(std::string("exec ") + VANTOREL_PROGRAM + " --edit", directory.path(),
                       {"EDITOR=" + tools.path() + "/editor.sh", "VISUAL="});
  }

  TempDirectory directory;
  TempDirectory tools;
};

TEST_F(EditTerminalTest, ARefusedValueIsAskedAboutAndTheSecondRoundSaves) {
  const TmuxSession session = Start();
  ASSERT_TRUE(session.WaitForText("first round")) << session.Text();
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("Edit again? [Y/n]")) << session.Text();
  EXPECT_TRUE(session.WaitForText("QKTCNF.EDT:15: topEndFrequency: not a number ('abc')"));
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("second round")) << session.Text();
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Text();
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  EXPECT_FALSE(directory.Exists("QKTCNF.EDT"));
}

TEST_F(EditTerminalTest, NoAtTheQuestionOrABreakKeepsTheFormAndSavesNothing) {
  struct Case {
    std::vector<std::string> keys;
    int status;
  };
  for (const Case& c : std::vector<Case>{{{"n", "Enter"}, 2}, {{"C-c"}, 130}}) {
    SCOPED_TRACE(c.keys.front());
    const TmuxSession session = Start();
    ASSERT_TRUE(session.WaitForText("first round")) << session.Text();
    session.SendKeys({"Enter"});
    ASSERT_TRUE(session.WaitForText("Edit again? [Y/n]")) << session.Text();
    session.SendKeys(c.keys);
    EXPECT_EQ(session.WaitForExit(), c.status) << session.Text();
    // The message, however the pane wraps it.
    std::string shown;
    for (const std::string& row : session.Rows()) shown += row;
    std::erase(shown, ' ');
    EXPECT_NE(shown.find("QKT.CNFisunchanged;theeditedformiskeptinQKTCNF.EDT"), std::string::npos)
        << session.Text();
    EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
    EXPECT_FALSE(directory.Exists(backupFileName));
    EXPECT_NE(directory.Read("QKTCNF.EDT").find("\ntopEndFrequency=abc\n"), std::string::npos);
    ::unlink((directory.path() + "/QKTCNF.EDT").c_str());
  }
}

// The editor has the terminal in a process group of its own: a break typed while it runs is its
// own to take (this one goes on and saves), and a suspension typed there stops the editor and
// the program both, so that the shell that started them has the terminal back; continued with
// "fg", the editor has the terminal again and the edit saves.
TEST_F(EditTerminalTest, TheTerminalsBreakAndSuspensionAreTheEditors) {
  tools.Write("patient.sh",
              "#!/bin/sh\n"
              "trap 'echo \"the editor took the break\"' INT\n"
              "echo 'editor ready'\n"
              "until [ \"$answer\" = again ]; do read answer; done\n"
              "echo \"editor read $answer\"\n"
              "read answer\n"
              "sed -i 's/^topEndFrequency=.*/topEndFrequency=550/' \"$1\"\n");
  ::chmod((tools.path() + "/patient.sh").c_str(), 0755);
  // An interactive shell with job control, as an operator's.
  const TmuxSession session("exec bash --norc --noprofile -i", directory.path(),
                            {"EDITOR=" + tools.path() + "/patient.sh", "VISUAL=", "PS1=$ "});
  session.SendText(std::string(VANTOREL_PROGRAM) + " --edit");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("editor ready")) << session.Text();
  session.SendKeys({"C-c"});
  ASSERT_TRUE(session.WaitForText("the editor took the break")) << session.Text();
  session.SendKeys({"C-z"});
  ASSERT_TRUE(session.WaitForText("Stopped")) << session.Text();
  session.SendText("fg");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("--edit")) << session.Text();
  session.SendText("again");
  session.SendKeys({"Enter"});
  ASSERT_TRUE(session.WaitForText("editor read again")) << session.Text();
  session.SendKeys({"Enter"});
  session.SendText("exit $?");
  session.SendKeys({"Enter"});
  EXPECT_EQ(session.WaitForExit(), 0) << session.Text();
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
}

}  // namespace
}  // namespace vantorel::testing
