// The built program run by root in a directory that another user (65534, through setpriv) owns
// and has put a symbolic link "QKT.CNF" in, to a file of root's that it may not even reach:
// every command that writes, the dialogue included, refuses the link and changes nothing, and so
// does one that takes its settings through such a link; the commands that only read follow it; a
// link of root's or of the run's own user is followed, and the backup it leaves is no way in for
// the other user.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/config/config_test_support.h"
#include "tests/control/program_process.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::DirectorySnapshot;
using testing::Launch;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::RunningProgram;
using testing::Snapshot;
using testing::TempDirectory;

constexpr unsigned otherId = 65534;
const std::vector<std::string> asOther = {"setpriv", "--reuid=65534", "--regid=65534",
                                          "--clear-groups"};

// The exit status of `command` run as user 65534 in `directory`, its output passed over.
int RunAsOther(const std::string& directory, std::vector<std::string> command) {
  command.insert(command.begin(), asOther.begin(), asOther.end());
  const pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WithSystemFile(const std::string& name) {
  SystemConfig config = testing::ExampleRecord();
  config.systemFile = name;
  return ConfigFileText(config);
}

std::string SystemFileOf(const std::string& bytes) {
  return LoadConfigFromBytes(bytes).systemFile;
}

const std::string secretFile = WithSystemFile("SECRET");
const std::string restoredFile = WithSystemFile("RESTORED");
// The refusal at `location`: 310 before the load, 2120 at the save.
std::string Refusal(int location) {
  return "vantorel-config: QKT.CNF: failure 75 in line# " + std::to_string(location) +
         ": QKT.CNF is a symbolic link of user 65534 to ../secret/target, a file of user 0: a run "
         "that writes follows only links owned by its own user, by root or by the file's owner; "
         "QKT.CNF is unchanged\n";
}

// The test's own directory: "secret" (root's, mode 0700) holds "target" (root's, 0600);
// "attack" is user 65534's, where that user makes the link; "tmp" is the runs' $TMPDIR.
class LinkRuleProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "skipped: needs root to run a user 65534 beside it";
    ::chmod(top.path().c_str(), 0755);
    for (const char* name : {"secret", "attack", "tmp"}) ::mkdir(top.PathOf(name).c_str(), 0700);
    top.Write("secret/target", secretFile);
    ::chmod(top.PathOf("secret/target").c_str(), 0600);
    top.Write("good.cnf", restoredFile);
    top.Write("changes.keys", "topEndFrequency=500\n");
    ::chmod(top.PathOf("attack").c_str(), 0755);
    ::chown(top.PathOf("attack").c_str(), otherId, otherId);
    ::chmod(top.PathOf("tmp").c_str(), 01777);
    launch.environment = {"TMPDIR=" + top.PathOf("tmp")};
    if (RunAsOther(attack(), {"true"}) != 0) {
      GTEST_SKIP() << "skipped: setpriv cannot run a command as user 65534 here";
    }
  }

  std::string attack() const { return top.PathOf("attack"); }
  // Every directory of the test as it stands.
  std::vector<DirectorySnapshot> Everything() const {
    return {Snapshot(top.path()), Snapshot(top.PathOf("secret")), Snapshot(attack()),
            Snapshot(top.PathOf("tmp"))};
  }
  // The other user's link "QKT.CNF" to root's secret file, made by that user.
  void PlantLink() const {
    ASSERT_EQ(RunAsOther(attack(), {"ln", "-sfn", "../secret/target", configFileName}), 0);
    struct stat status {};
    ASSERT_EQ(::lstat(top.PathOf("attack/QKT.CNF").c_str(), &status), 0);
    ASSERT_EQ(status.st_uid, otherId);
  }

  TempDirectory top;
  Launch launch;
};

TEST_F(LinkRuleProcessTest, EveryCommandThatWritesRefusesAnotherUsersLinkAndChangesNothing) {
  PlantLink();
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    std::vector<std::string> environment;
  };
  const std::vector<Case> cases{
      {{"--restore", "../good.cnf"}, "", {}},
      {{"--restore", "--force", "../good.cnf"}, "", {}},
      {{"--set", "topEndFrequency=500"}, "", {}},
      {{"--set", "-n", "topEndFrequency=500"}, "", {}},
      {{"--load", "../changes.keys"}, "", {}},
      {{"--edit"}, "", {"VISUAL=sh -c 'echo systemFile=EDITED >>\"$1\"' sh"}},
      {{}, "2\n4\n", {}},  // the dialogue, which would save at once
  };
  const auto before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "the dialogue" : c.arguments[0] + " " + c.arguments.back());
    Launch run = launch;
    run.environment.insert(run.environment.end(), c.environment.begin(), c.environment.end());
    const Outcome outcome = RunConfigProgram(attack(), c.arguments, c.input, run);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, Refusal(310));
    if (c.arguments.empty()) {
      EXPECT_NE(outcome.out.find(" 75           in line# 310"), std::string::npos) << outcome.out;
    } else {
      EXPECT_EQ(outcome.out, "");
    }
    EXPECT_EQ(Everything(), before);
  }
  EXPECT_EQ(top.Read("secret/target"), secretFile);
}

// The file that a command that writes takes settings from is reached by the same rule: the other
// user's link to a file that only root may read ("secret/keys", "secret/target"), at the name or
// on the way, is refused before a byte of the file is read, and the secret reaches neither
// "QKT.CNF" nor the output; the commands that only read still follow it.
TEST_F(LinkRuleProcessTest, TheSourceOfACommandThatWritesIsReadThroughNoLinkOfAnotherUser) {
  top.Write("secret/keys", "systemFile=SECRET\nnot a key line: SECRET\n");
  ::chmod(top.PathOf("secret/keys").c_str(), 0600);
  top.Write("attack/QKT.CNF", restoredFile);
  ::chown(top.PathOf("attack/QKT.CNF").c_str(), otherId, otherId);
  for (const char* name : {"theirs.cnf", "QKTCNF.BAK"}) {
    ASSERT_EQ(RunAsOther(attack(), {"ln", "-s", "../secret/target", name}), 0);
  }
  ASSERT_EQ(RunAsOther(attack(), {"ln", "-s", "../secret/keys", "theirs.keys"}), 0);
  ASSERT_EQ(RunAsOther(attack(), {"ln", "-s", "../secret", "way"}), 0);
  const std::string rule =
      ", a file of user 0: a run that writes follows only links owned by its own user, by root or "
      "by the file's owner; QKT.CNF is unchanged\n";
  const auto restoreRefusal = [&rule](const std::string& name, const std::string& link) {
    return "vantorel-config: " + name + ": failure 75 in line# 310: " + name +
           (link == name ? " is a symbolic link of user 65534"
                         : " leads through " + link + ", a symbolic link of user 65534,") +
           " to ../secret/target" + rule;
  };
  const auto loadRefusal = [&rule](const std::string& name, const std::string& link) {
    return "vantorel-config: " + name + ": cannot be read: " + name +
           (link == name ? " is a symbolic link of user 65534"
                         : " leads through " + link + ", a symbolic link of user 65534,") +
           " to ../secret/keys" + rule;
  };
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"--restore", "theirs.cnf"}, restoreRefusal("theirs.cnf", "theirs.cnf")},
      {{"--restore", "--force", "theirs.cnf"}, restoreRefusal("theirs.cnf", "theirs.cnf")},
      {{"--restore", "-n", "theirs.cnf"}, restoreRefusal("theirs.cnf", "theirs.cnf")},
      {{"--restore", "QKTCNF.BAK"}, restoreRefusal("QKTCNF.BAK", "QKTCNF.BAK")},
      {{"--restore", "way/target"}, restoreRefusal("way/target", "way")},
      {{"--load", "theirs.keys"}, loadRefusal("theirs.keys", "theirs.keys")},
      {{"--load", "-n", "theirs.keys"}, loadRefusal("theirs.keys", "theirs.keys")},
      {{"--load", "way/keys"}, loadRefusal("way/keys", "way")},
  };
  const auto before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
    const Outcome outcome = RunConfigProgram(attack(), c.arguments, "", launch);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(Everything(), before);
  }
  EXPECT_EQ(SystemFileOf(top.Read("attack/QKT.CNF")), "RESTORED");
  // What only reads follows the same links: what it shows goes to root.
  for (const std::vector<std::string>& reads :
       {std::vector<std::string>{"-f", "theirs.cnf", "--print"}, {"--diff", "theirs.cnf"}}) {
    SCOPED_TRACE(reads[0] + " " + reads[1]);
    const Outcome outcome = RunConfigProgram(attack(), reads, "", launch);
    EXPECT_NE(outcome.out.find("SECRET"), std::string::npos) << outcome.err;
  }
  EXPECT_EQ(Everything(), before);
}

// A source of the other user's own, through that user's link, and root's own link to root's
// file, are both read: the link's owner could read the file anyway, or is root.
TEST_F(LinkRuleProcessTest, ASourceThroughALinkOfItsOwnerOrOfRootIsRead) {
  top.Write("attack/QKT.CNF", restoredFile);
  ASSERT_EQ(RunAsOther(attack(), {"sh", "-c", "echo systemFile=THEIRS >own.keys"}), 0);
  ASSERT_EQ(RunAsOther(attack(), {"ln", "-s", "own.keys", "mine.keys"}), 0);
  ASSERT_EQ(::symlink("../secret/target", top.PathOf("attack/roots.cnf").c_str()), 0);
  Outcome outcome = RunConfigProgram(attack(), {"--load", "mine.keys"}, "", launch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(SystemFileOf(top.Read("attack/QKT.CNF")), "THEIRS");
  outcome = RunConfigProgram(attack(), {"--restore", "roots.cnf"}, "", launch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(SystemFileOf(top.Read("attack/QKT.CNF")), "SECRET");
}

// What a command that only reads shows goes to the one who runs it: it follows any link.
TEST_F(LinkRuleProcessTest, ACommandThatOnlyReadsFollowsAnotherUsersLink) {
  PlantLink();
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string shown;  // in the output
  };
  const std::vector<Case> cases{
      {{"--get", "systemFile"}, 0, "SECRET\n"},
      {{"--print"}, 0, "SECRET"},
      {{"--print=keys"}, 0, "systemFile=SECRET\n"},
      {{"--diff", "../good.cnf", "QKT.CNF"}, 1, "+systemFile=SECRET\n"},
      {{"--check"}, 0, ""},
  };
  const auto before = Everything();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    const Outcome outcome = RunConfigProgram(attack(), c.arguments, "", launch);
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_NE(outcome.out.find(c.shown), std::string::npos) << outcome.out;
  }
  EXPECT_EQ(Everything(), before);
}

// A link that root made in the other user's directory is followed; the backup of the file it
// leads to is root's own copy, which that user may not read, and the saved file keeps its mode.
TEST_F(LinkRuleProcessTest, RootsOwnLinkIsFollowedAndItsBackupIsNoWayIn) {
  ASSERT_EQ(::symlink("../secret/target", top.PathOf("attack/QKT.CNF").c_str()), 0);
  const Outcome outcome = RunConfigProgram(attack(), {"--restore", "../good.cnf"}, "", launch);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "vantorel-config: 'QKTCNF.BAK' is a copy that only its owner may read: 'QKT.CNF' "
            "leads into another directory, whose permissions it does not share\n");
  EXPECT_EQ(SystemFileOf(top.Read("secret/target")), "RESTORED");
  EXPECT_EQ(top.PermissionBits("secret/target"), 0600u);
  struct stat backup {};
  ASSERT_EQ(::lstat(top.PathOf("attack/QKTCNF.BAK").c_str(), &backup), 0);
  EXPECT_EQ(backup.st_uid, 0u);
  EXPECT_EQ(backup.st_mode & 07777, 0600u);
  EXPECT_EQ(top.Read("attack/QKTCNF.BAK"), secretFile);
  EXPECT_NE(RunAsOther(attack(), {"cat", "QKTCNF.BAK"}), 0);
}

// User 65534 as the operator: a link of its own and one of root's are both followed to its file.
TEST_F(LinkRuleProcessTest, ALinkOfTheOperatorOrOfRootIsFollowed) {
  for (const bool rootsLink : {false, true}) {
    SCOPED_TRACE(rootsLink ? "root's link" : "the operator's link");
    std::filesystem::remove_all(attack() + "/data");
    ASSERT_EQ(RunAsOther(attack(), {"mkdir", "-p", "data"}), 0);
    ASSERT_EQ(RunAsOther(attack(), {"cp", "../good.cnf", "data/QKT.CNF"}), 0);
    ::unlink(top.PathOf("attack/QKT.CNF").c_str());
    ::unlink(top.PathOf("attack/QKTCNF.BAK").c_str());
    if (rootsLink) {
      ASSERT_EQ(::symlink("data/QKT.CNF", top.PathOf("attack/QKT.CNF").c_str()), 0);
    } else {
      ASSERT_EQ(RunAsOther(attack(), {"ln", "-s", "data/QKT.CNF", configFileName}), 0);
    }
    Launch asOperator = launch;
    asOperator.prefix = asOther;
    const Outcome outcome =
        RunConfigProgram(attack(), {"--set", "systemFile=CHANGED"}, "", asOperator);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(SystemFileOf(top.Read("attack/data/QKT.CNF")), "CHANGED");
    EXPECT_EQ(SystemFileOf(top.Read("attack/QKTCNF.BAK")), "RESTORED");
  }
}

// A link put under "QKT.CNF" while the dialogue runs is refused at the save: the report tells of
// it and the changes typed go to the rescue copy, which the other user may not read.
TEST_F(LinkRuleProcessTest, TheDialogueSaveRefusesALinkPutThereSinceTheLoad) {
  top.Write("attack/QKT.CNF", restoredFile);
  RunningProgram dialogue(attack(), {}, launch);
  ASSERT_TRUE(dialogue.WaitForOutput("Please select either 1 or 2 ? "));
  dialogue.Type("2\n1\nNEWNAME\n");
  ASSERT_TRUE(dialogue.WaitForOutput("Top end frequency"));
  const auto secretBefore = Snapshot(top.PathOf("secret"));
  PlantLink();
  const Outcome outcome = dialogue.Finish("\n\n\n\n\n4\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find(" 75           in line# 2120"), std::string::npos) << outcome.out;
  const std::string rescue = attack() + "/QKTCNF.SAV";
  EXPECT_EQ(outcome.err, Refusal(2120) +
                             "vantorel-config: 'QKT.CNF' was changed by someone else since it was "
                             "loaded; this run did not save over it\n"
                             "vantorel-config: the changes of this run were not saved; they are "
                             "in " +
                             rescue + ": vantorel-config -C '" + attack() + "' --restore '" +
                             rescue + "' puts them in place\n");
  EXPECT_EQ(Snapshot(top.PathOf("secret")), secretBefore);
  EXPECT_FALSE(top.Exists("attack/QKTCNF.BAK"));
  ASSERT_TRUE(top.Exists("attack/QKTCNF.SAV"));
  EXPECT_EQ(SystemFileOf(top.Read("attack/QKTCNF.SAV")), "NEWNAME");
  EXPECT_NE(RunAsOther(attack(), {"cat", "QKTCNF.SAV"}), 0);
}

// The same for --edit, whose save comes after the editor: a link put there meanwhile is refused
// by the save, which names it, and the form is kept.
TEST_F(LinkRuleProcessTest, TheEditSaveRefusesALinkPutThereWhileTheEditorRan) {
  top.Write("attack/QKT.CNF", restoredFile);
  std::string plant;
  for (const std::string& word : asOther) plant += word + " ";
  Launch run = launch;
  run.environment.push_back("VISUAL=sh -c 'echo systemFile=EDITED >>\"$1\" && " + plant +
                            "ln -sfn ../secret/target QKT.CNF' sh");
  const auto secretBefore = Snapshot(top.PathOf("secret"));
  const Outcome outcome = RunConfigProgram(attack(), {"--edit"}, "", run);
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err.rfind(Refusal(2120), 0), 0u) << outcome.err;
  EXPECT_NE(outcome.err.find("the edited form is kept in QKTCNF.EDT"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(Snapshot(top.PathOf("secret")), secretBefore);
  EXPECT_FALSE(top.Exists("attack/QKTCNF.BAK"));
}

}  // namespace
}  // namespace vantorel
