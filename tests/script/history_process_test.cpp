// The history of saves as the built program keeps it: the versions of the dialogue's and the
// commands' saves after the file found, the listing's columns, a change by another program found,
// @N read, compared and rolled back to, the bound, a folder that cannot be written, and what
// another user plants in it.

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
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
using Names = std::vector<std::string>;

constexpr const char* folder = ".QKT.CNF.history";
// The dialogue: review all, the system file name changed, the rest as it is, then the save.
constexpr const char* dialogueChange = "2\n1\nNEWNAME\n\n\n\n\n\n4\n";
constexpr const char* asNobody = "setpriv --reuid=65534 --regid=65534 --clear-groups";

Launch WithEnvironment(std::vector<std::string> environment) {
  Launch launch;
  launch.environment = std::move(environment);
  return launch;
}

// The login name that a save records: LOGNAME, or the user's name where it is unset.
std::string Login() {
  if (const char* login = std::getenv("LOGNAME"); login != nullptr && *login != '\0') return login;
  const passwd* entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::getuid());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// The words of a line of --history: number, date, time, operator, how, and the changes.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t start = line.find_first_not_of(' ');
  while (start != std::string::npos) {
    const std::size_t end = line.find(' ', start);
    words.push_back(line.substr(start, end - start));
    start = line.find_first_not_of(' ', end);
  }
  return words;
}

Names FolderNames(const TempDirectory& directory) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(directory.PathOf(folder))) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

Outcome RunIn(const TempDirectory& directory, const std::vector<std::string>& arguments,
              const Launch& launch = {}) {
  return RunConfigProgram(directory.path(), arguments, "", launch);
}

std::string EditorScript(const TempDirectory& directory, const std::string& body) {
  directory.Write("editor.sh", "#!/bin/sh\n" + body);
  const std::string path = directory.PathOf("editor.sh");
  ::chmod(path.c_str(), 0755);
  return path;
}

// Three saves, by the dialogue, --set and --edit, each listed with its operator and its change
// after the file that the first save found; @1 compared, printed and rolled back to.
TEST(HistoryProcessTest, EverySaveIsListedAfterTheFileFoundAndVersionOneComesBack) {
  TempDirectory tools;
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(RunConfigProgram(directory.path(), {}, dialogueChange).status, 0);
  ASSERT_EQ(RunIn(directory, {"--set", "topEndFrequency=550"}).status, 0);
  const std::string editor =
      EditorScript(tools, "sed -i 's/^topEndFrequency=.*/topEndFrequency=600/' \"$1\"\n");
  const Outcome edited = RunIn(directory, {"--edit"}, WithEnvironment({"EDITOR=" + editor}));
  ASSERT_EQ(edited.status, 0) << edited.err;
  EXPECT_EQ(edited.err, "");

  Outcome listed = RunIn(directory, {"--history"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(listed.err, "");
  const std::vector<std::string> lines = Lines(listed.out);
  ASSERT_EQ(lines.size(), 4u) << listed.out;
  struct Expected {
    const char* number;
    std::string who;
    const char* how;
    const char* changes;
  };
  const Expected expected[] = {
      {"4", Login(), "edit", "topEndFrequency"},
      {"3", Login(), "set", "topEndFrequency"},
      {"2", Login(), "dialogue", "systemFile"},
      {"1", "-", "found", "the"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(lines[i]);
    const std::vector<std::string> words = Words(lines[i]);
    ASSERT_GE(words.size(), 6u);
    EXPECT_EQ(words[0], expected[i].number);
    EXPECT_EQ(words[3], expected[i].who);
    EXPECT_EQ(words[4], expected[i].how);
    EXPECT_EQ(words[5], expected[i].changes);
  }
  listed = RunIn(directory, {"--history", "-v"});
  EXPECT_NE(listed.out.find("\n    topEndFrequency: 550 -> 600\n"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\n    topEndFrequency: 450 -> 550\n"), std::string::npos);
  EXPECT_NE(listed.out.find("\n    systemFile: MAINLINE -> NEWNAME\n"), std::string::npos);
  listed = RunIn(directory, {"--history", "--print=json"});
  ASSERT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("{\"number\": 4, \"time\": \""), std::string::npos) << listed.out;
  EXPECT_NE(
      listed.out.find("\"how\": \"edit\", \"rollbackTo\": null, \"operator\": \"" + Login() + "\""),
      std::string::npos);
  EXPECT_NE(listed.out.find("{\"key\": \"topEndFrequency\", \"old\": 550, \"new\": 600}"),
            std::string::npos);
  EXPECT_NE(listed.out.find("{\"key\": \"systemFile\", \"old\": \"MAINLINE\", \"new\": "
                            "\"NEWNAME\"}"),
            std::string::npos);

  // Version 1 is the file as it was found: every change since then, and it prints as it.
  const Outcome diff = RunIn(directory, {"--diff", "@1"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "-systemFile=MAINLINE\n+systemFile=NEWNAME\n-topEndFrequency=450\n"
            "+topEndFrequency=600\n");
  directory.Write("example", ExampleConfig());
  EXPECT_EQ(RunIn(directory, {"-f", "@1", "--print=json"}).out,
            RunIn(directory, {"-f", "example", "--print=json"}).out);
  // "./@1" is a file of that name, which there is not.
  const Outcome file = RunIn(directory, {"-f", "./@1", "--print=json"});
  EXPECT_EQ(file.status, 1);
  EXPECT_NE(file.err.find("./@1"), std::string::npos) << file.err;

  const Outcome restored = RunIn(directory, {"--restore", "@1"});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(RunIn(directory, {"--diff", "@1"}).status, 0);
  const std::vector<std::string> first = Words(Lines(RunIn(directory, {"--history"}).out).at(0));
  ASSERT_GE(first.size(), 7u);
  EXPECT_EQ(first[0], "5");
  EXPECT_EQ(first[4], "rollback");
  EXPECT_EQ(first[6], "@1");
  EXPECT_EQ(FolderNames(directory), (Names{"1", "2", "3", "4", "5"}));

  // A version that is not there reads as a file that cannot be read.
  const Outcome missing = RunIn(directory, {"--restore", "@9"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "vantorel-config: @9: no version 9 in .QKT.CNF.history; QKT.CNF is unchanged\n");
  EXPECT_EQ(RunIn(directory, {"--diff", "@9"}).status, 2);
}

// A rollback's "how" is the widest of the list: the column is as wide as it, and every line's
// changes begin below one another.
TEST(HistoryProcessTest, TheListingKeepsItsColumnsWithARollbackAmongTheVersions) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(RunIn(directory, {"--set", "topEndFrequency=550"}).status, 0);
  ASSERT_EQ(RunIn(directory, {"--restore", "@1"}).status, 0);
  ASSERT_EQ(RunIn(directory, {"--set", "systemFile=NEWNAME"}).status, 0);
  const Outcome listed = RunIn(directory, {"--history"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const std::vector<std::string> lines = Lines(listed.out);
  // Each line after the number, date and operator, which are as wide on every line.
  const std::vector<std::string> ends{
      "set             systemFile",
      "rollback to @1  topEndFrequency",
      "set             topEndFrequency",
      "found           the file as it was found",
  };
  ASSERT_EQ(lines.size(), ends.size()) << listed.out;
  const std::size_t before = lines[0].size() - ends[0].size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    ASSERT_TRUE(lines[i].ends_with(ends[i])) << listed.out;
    EXPECT_EQ(lines[i].size() - ends[i].size(), before) << listed.out;
    EXPECT_EQ(lines[i].substr(before - 2, 2), "  ");
  }
}

// The dialogue's screens are the same with the history as without it.
TEST(HistoryProcessTest, TheDialogueShowsTheSameScreensWithTheHistory) {
  TempDirectory kept;
  TempDirectory none;
  kept.Write(configFileName, ExampleConfig());
  none.Write(configFileName, ExampleConfig());
  const Outcome with = RunConfigProgram(kept.path(), {}, dialogueChange);
  const Outcome without =
      RunConfigProgram(none.path(), {}, dialogueChange, WithEnvironment({"VANTOREL_HISTORY=0"}));
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.err, without.err);
  EXPECT_EQ(kept.Read(configFileName), none.Read(configFileName));
  EXPECT_EQ(none.Names(), (Names{configFileName, backupFileName}));
}

// A change that another program made between two saves is recorded as found, with the file's
// modification time and no operator, before the save that follows it.
TEST(HistoryProcessTest, AChangeByAnotherProgramIsAVersionFound) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(RunIn(directory, {"--set", "topEndFrequency=550"}).status, 0);
  std::string changed = directory.Read(configFileName);
  changed.replace(changed.find("550"), 3, "500");
  directory.Write(configFileName, changed);
  const utimbuf time{981173106, 981173106};  // 2001-02-03 04:05:06 UTC
  ASSERT_EQ(::utime(directory.PathOf(configFileName).c_str(), &time), 0);
  ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=9"}).status, 0);

  const Outcome listed = RunIn(directory, {"--history", "--print=json"});
  ASSERT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("{\"number\": 3, \"time\": \"2001-02-03T04:05:06Z\", \"how\": "
                            "\"found\", \"rollbackTo\": null, \"operator\": null, \"sudoUser\": "
                            "null, \"host\": null"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("{\"key\": \"topEndFrequency\", \"old\": 550, \"new\": 500}"),
            std::string::npos);
  EXPECT_NE(listed.out.find("{\"key\": \"dcs.1.value\", \"old\": 8, \"new\": 9}"),
            std::string::npos);
  const std::vector<std::string> lines = Lines(RunIn(directory, {"--history"}).out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Words(lines[1]).at(3), "-");
  EXPECT_EQ(Words(lines[1]).at(4), "found");
  EXPECT_EQ(Words(lines[0]).at(4), "set");
}

// The folder never holds more versions than VANTOREL_HISTORY keeps, the newest; 0 keeps none
// and touches none.
TEST(HistoryProcessTest, TheFolderHoldsNoMoreThanTheNumberKept) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  for (int value = 1; value <= 6; ++value) {
    ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=" + std::to_string(value)},
                    WithEnvironment({"VANTOREL_HISTORY=3"}))
                  .status,
              0);
    EXPECT_LE(FolderNames(directory).size(), 3u);
  }
  EXPECT_EQ(FolderNames(directory), (Names{"5", "6", "7"}));
  const testing::DirectorySnapshot before = testing::Snapshot(directory.PathOf(folder));
  ASSERT_EQ(
      RunIn(directory, {"--set", "dcs.1.value=10"}, WithEnvironment({"VANTOREL_HISTORY=0"})).status,
      0);
  EXPECT_EQ(testing::Snapshot(directory.PathOf(folder)), before);
  // A smaller number prunes at the next save.
  ASSERT_EQ(
      RunIn(directory, {"--set", "dcs.1.value=11"}, WithEnvironment({"VANTOREL_HISTORY=1"})).status,
      0);
  EXPECT_EQ(FolderNames(directory), (Names{"9"}));
}

// A version cut short (as a power cut leaves one), a stale temporary and a file of someone
// else's: the listing passes over the cut one, and the next save removes it and its temporary,
// records the file again as found, and leaves the other file alone.
TEST(HistoryProcessTest, ADamagedFolderIsReadTolerantlyAndRepairedByTheNextSave) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=9"}).status, 0);
  const std::string cut = directory.Read(std::string(folder) + "/2");
  directory.Write(std::string(folder) + "/2", cut.substr(0, cut.size() - 5));
  directory.Write(std::string(folder) + "/.3.tmp", "left by a killed run");
  directory.Write(std::string(folder) + "/notes", "the planner's own");

  const Outcome listed = RunIn(directory, {"--history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err, "vantorel-config: .QKT.CNF.history/2: cut short or damaged; passed over\n");
  EXPECT_EQ(Lines(listed.out).size(), 1u) << listed.out;

  ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=10"}).status, 0);
  EXPECT_EQ(FolderNames(directory), (Names{"1", "3", "4", "notes"}));
  const std::vector<std::string> lines = Lines(RunIn(directory, {"--history", "-v"}).out);
  // Each save's host, then its changes; a version found has no host.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(Words(lines[0]).at(4), "set");
  EXPECT_TRUE(lines[1].starts_with("    on ")) << lines[1];
  EXPECT_EQ(lines[2], "    dcs.1.value: 9 -> 10");
  EXPECT_EQ(Words(lines[3]).at(4), "found");
  EXPECT_EQ(lines[4], "    dcs.1.value: 8 -> 9");
}

bool MayRunAsNobody() {
  return std::system((std::string(asNobody) + " true >/dev/null 2>&1").c_str()) == 0;
}

// A history folder that the operator may not write costs no save: the file is saved, and one
// line says that the history was not kept, and why.
TEST(HistoryProcessTest, AnUnwritableHistoryFolderCostsNoSave) {
  if (::geteuid() != 0 || !MayRunAsNobody()) {
    GTEST_SKIP() << "skipped: needs root and setpriv to run as user 65534";
  }
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(::chmod(directory.path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(directory.PathOf(configFileName).c_str(), 0666), 0);
  ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=9"}).status, 0);  // root's folder, 0777 less
  ASSERT_EQ(::chmod(directory.PathOf(folder).c_str(), 0755), 0);
  const std::string line =
      "vantorel-config: the history of saves was not kept: .QKT.CNF.history: Permission denied\n";
  // Before it, what the new file of user 65534 lacks of root's old one: its owner and group.
  const std::string lines =
      "vantorel-config: the new 'QKT.CNF' lacks the old file's owner 0: "
      "Operation not permitted\n"
      "vantorel-config: the new 'QKT.CNF' lacks the old file's group 0: "
      "Operation not permitted\n" +
      line;
  Launch nobody;
  nobody.prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  Outcome saved = RunIn(directory, {"--set", "dcs.1.value=10"}, nobody);
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.err, lines);
  EXPECT_NE(directory.Read(configFileName).find("\r\n10,"), std::string::npos);
  saved = RunConfigProgram(directory.path(), {}, dialogueChange, nobody);
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.err, line);  // the file is user 65534's now
  EXPECT_NE(directory.Read(configFileName).find("NEWNAME"), std::string::npos);
  EXPECT_EQ(FolderNames(directory), (Names{"1", "2"}));
}

// What another user plants in the folder (a version that is a symbolic link or a hard link to a
// file outside it, the folder itself a link) is never followed, read as a version, or changed.
TEST(HistoryProcessTest, PlantedLinksAreNeitherFollowedNorChanged) {
  TempDirectory outside;
  outside.Write("secret", "only root may read this");
  ::chmod(outside.PathOf("secret").c_str(), 0600);
  outside.Write("linked", "a file of someone else's");
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  ASSERT_EQ(RunIn(directory, {"--set", "dcs.1.value=9"}).status, 0);
  ASSERT_EQ(::symlink(outside.PathOf("secret").c_str(),
                      directory.PathOf(std::string(folder) + "/3").c_str()),
            0);
  if (::link(outside.PathOf("linked").c_str(),
             directory.PathOf(std::string(folder) + "/4").c_str()) != 0) {
    GTEST_SKIP() << "skipped: no hard link between two temporary directories here";
  }
  const Outcome listed = RunIn(directory, {"--history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.err,
            "vantorel-config: .QKT.CNF.history/4: it has another name (a hard link): left alone; "
            "passed over\n"
            "vantorel-config: .QKT.CNF.history/3: not a regular file: left alone; passed over\n");
  EXPECT_EQ(listed.out.find("only root"), std::string::npos);
  for (const char* name : {"@3", "@4"}) {
    const Outcome printed = RunIn(directory, {"-f", name, "--print=json"});
    EXPECT_EQ(printed.status, 1) << name;
    EXPECT_EQ(printed.out, "");
    EXPECT_EQ(printed.err.find("only root"), std::string::npos);
  }
  EXPECT_EQ(RunIn(directory, {"--restore", "@3"}).status, 1);

  // Saves go on after them, and the bound prunes only the history's own versions.
  ASSERT_EQ(
      RunIn(directory, {"--set", "dcs.1.value=10"}, WithEnvironment({"VANTOREL_HISTORY=1"})).status,
      0);
  EXPECT_EQ(FolderNames(directory), (Names{"3", "4", "5"}));
  EXPECT_EQ(outside.Read("secret"), "only root may read this");
  EXPECT_EQ(outside.Read("linked"), "a file of someone else's");
  EXPECT_EQ(std::filesystem::read_symlink(directory.PathOf(std::string(folder) + "/3")),
            outside.PathOf("secret"));
  struct stat status {};
  ASSERT_EQ(::stat(outside.PathOf("linked").c_str(), &status), 0);
  EXPECT_EQ(status.st_nlink, 2u);

  // The folder itself a link to another directory: nothing is written there.
  std::filesystem::remove_all(directory.PathOf(folder));
  ASSERT_EQ(::symlink(outside.path().c_str(), directory.PathOf(folder).c_str()), 0);
  const Outcome saved = RunIn(directory, {"--set", "dcs.1.value=11"});
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.err,
            "vantorel-config: the history of saves was not kept: .QKT.CNF.history: not a "
            "directory\n");
  EXPECT_EQ(outside.Names(), (Names{"linked", "secret"}));
  EXPECT_EQ(RunIn(directory, {"-f", "@1", "--print"}).status, 1);
}

}  // namespace
}  // namespace vantorel
