// --edit in process, on a temporary directory, with an editor that the test plays: the form it
// is given, what a changed form saves (one save, stamped, the first backup), a form left as it
// was, an editor that fails or is interrupted, refused values with and without an operator to
// ask, the run lock held for the whole edit, a form that is no longer the operator's own file,
// and the forms that ended edits left.

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/options.h"
#include "script/edit_command.h"
#include "script/edit_form.h"
#include "script/script.h"
#include "tests/config/config_test_support.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::TempDirectory;

constexpr Date today{12, 20, 2026};

// One round of the editor: what it does to the form's text (nothing: leaves the file alone) and
// how it ends; and what else happens to the form at its path before it ends.
struct EditorRound {
  std::function<std::string(const std::string& form)> edit;
  EditorEnd end{};
  std::function<void(const std::string& path)> act{};
};

// `text` with the line that begins with `key` + "=" given `value`.
std::string WithValue(std::string text, const std::string& key, const std::string& value) {
  const std::size_t at = text.find("\n" + key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  if (at == std::string::npos) return text;
  const std::size_t start = at + key.size() + 2;
  text.replace(start, text.find('\n', start) - start, value);
  return text;
}

// `text` without the line that begins with `key` + "=".
std::string WithoutLine(std::string text, const std::string& key) {
  const std::size_t at = text.find("\n" + key + "=");
  EXPECT_NE(at, std::string::npos) << key;
  if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
  return text;
}

class EditCommandTest : public ::testing::Test {
 protected:
  EditCommandTest() { directory.Write(configFileName, ExampleConfig()); }

  // Runs --edit (with `more` options) through the rounds of the editor and the answers given;
  // what each round was given is kept in `forms`.
  ScriptOutcome Edit(std::vector<EditorRound> rounds, std::vector<EditAnswer> answers = {},
                     bool terminal = true, std::vector<std::string_view> more = {},
                     FileSystem* through = nullptr, std::vector<PrivatePlace> spares = {}) {
    std::vector<std::string_view> arguments{"--edit"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    const Options options = ParseOptions(arguments);
    EXPECT_EQ(options.error, "");
    PosixFileSystem files(directory.path());
    ScriptContext context{
        through != nullptr ? *through : files, directory.path(), [] { return today; }, {}, {}, {}};
    EditHooks hooks;
    hooks.spares = std::move(spares);
    std::size_t round = 0;
    hooks.runEditor = [&](const std::string& path) {
      EXPECT_LT(round, rounds.size()) << "the editor was opened once more than expected";
      if (round >= rounds.size()) return EditorEnd{};
      paths.push_back(path);
      const std::string full = path.starts_with('/') ? path : directory.path() + "/" + path;
      struct stat status {};
      EXPECT_EQ(::stat(full.c_str(), &status), 0);
      EXPECT_EQ(status.st_mode & 07777, 0600u);
      forms.push_back(testing::ReadFileBytes(full));
      const EditorRound& now = rounds[round++];
      if (now.edit) std::ofstream(full, std::ios::binary) << now.edit(forms.back());
      if (now.act) now.act(full);
      return now.end;
    };
    hooks.tell = [this](const std::string& lines) { told += lines; };
    std::size_t asked = 0;
    hooks.askAgain = [&] {
      EXPECT_LT(asked, answers.size()) << "asked once more than expected";
      return asked < answers.size() ? answers[asked++] : EditAnswer{};
    };
    hooks.inputIsTerminal = terminal;
    context.edit = &hooks;
    const ScriptOutcome outcome = RunScriptCommand(options, context);
    EXPECT_EQ(round, rounds.size()) << "the editor was opened fewer times than expected";
    EXPECT_EQ(asked, answers.size());
    return outcome;
  }

  // The file a save of `config` writes today.
  static std::string SavedToday(SystemConfig config) {
    config.stampLine = StampLine(today, config.systemFile);
    return ConfigFileText(config);
  }

  bool Exists(const std::string& name) const {
    struct stat status {};
    return ::lstat((directory.path() + "/" + name).c_str(), &status) == 0;
  }

  // The file and its backup as they were: nothing saved.
  void ExpectNothingSaved() const {
    EXPECT_EQ(directory.Read(configFileName), ExampleConfig());
    EXPECT_FALSE(Exists(backupFileName));
  }

  TempDirectory directory;
  std::vector<std::string> paths;
  std::vector<std::string> forms;
  std::string told;
};

// Three values changed in the form are saved in one save, as --set saves them: the stamp of the
// day and the first backup; the form is removed.
TEST_F(EditCommandTest, ValuesChangedInTheFormAreSavedInOneSave) {
  const ScriptOutcome outcome = Edit({{[](std::string form) {
    form = WithValue(form, "topEndFrequency", "550");
    form = WithValue(form, "dcs.1.hiLoss", "1.75");
    return WithValue(form, "systemFile", "SOUTH");
  }}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out + outcome.err, "");
  SystemConfig expected = testing::ExampleRecord();
  expected.topEndFrequency = 550;
  expected.dcs[1].hiLoss = 1.75f;
  expected.systemFile = "SOUTH";
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
  EXPECT_EQ(directory.Read(backupFileName), ExampleConfig());
  EXPECT_EQ(paths, std::vector<std::string>{EditFormName(0)});
  EXPECT_FALSE(Exists(EditFormName(0)));
}

// The form tells how it is read and gives every setting in use under the screens' words, each
// entry under its name and number; the stamp only as a comment.
TEST_F(EditCommandTest, TheFormHoldsEverySettingUnderTheScreensWords) {
  Edit({{}});
  ASSERT_EQ(forms.size(), 1u);
  const std::string& form = forms[0];
  EXPECT_TRUE(form.starts_with("# The settings of QKT.CNF, one KEY=VALUE line each"));
  EXPECT_NE(form.find("a line removed leaves its setting as it is"), std::string::npos);
  for (const std::string group : {
           "\n# Top end frequency is currently\ntopEndFrequency=450\n",
           "\n# There are currently ... Directional couplers\ndcCount=1\n",
           "\n# DC #1: DC value; Hi-end insertion loss of this DC; Lo-end insertion loss of this "
           "DC\ndcs.1.value=8\ndcs.1.hiLoss=1.5\ndcs.1.loLoss=0.5\n",
           "\n# The stamp of the last save: stampLine=",
       }) {
    EXPECT_NE(form.find(group), std::string::npos) << group;
  }
  EXPECT_EQ(form.find("\nstampLine="), std::string::npos);
}

// A setting that the file holds otherwise than a save writes it (N/A, which reads as 0) is told
// at the top of the form, and the save writes the form's value.
TEST_F(EditCommandTest, TheFormTellsOfSettingsASaveWritesOtherwise) {
  std::string config = ExampleConfig();
  config.replace(config.find("\r\n450\r\n") + 2, 3, "N/A");
  directory.Write(configFileName, config);
  const ScriptOutcome outcome =
      Edit({{[](const std::string& form) { return WithValue(form, "dcs.1.value", "9"); }}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(forms.size(), 1u);
  EXPECT_NE(forms[0].find("\n# topEndFrequency: QKT.CNF holds it otherwise than a save writes it "
                          "(--check tells how); the save\n# writes the value below.\n"),
            std::string::npos)
      << forms[0];
  EXPECT_NE(forms[0].find("\ntopEndFrequency=0\n"), std::string::npos);
  SystemConfig expected = testing::ExampleRecord();
  expected.topEndFrequency = 0;
  expected.dcs[1].value = 9;
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
}

// A line removed leaves its setting as it is; a count raised with its new entry's lines adds
// the entry in the same save; -n shows the changes and saves nothing.
TEST_F(EditCommandTest, RemovedLinesStayAndRaisedCountsTakeTheirEntries) {
  const auto raise = [](std::string form) {
    form = WithoutLine(form, "topEndFrequency");
    form = WithValue(form, "dcCount", "2");
    return form + "dcs.2.value=12\ndcs.2.hiLoss=2.5\ndcs.2.loLoss=1\n";
  };
  const ScriptOutcome dry = Edit({{raise}}, {}, true, {"-n"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "-dcCount=1\n+dcCount=2\n+dcs.2.value=12\n+dcs.2.hiLoss=2.5\n+dcs.2.loLoss=1\n");
  ExpectNothingSaved();
  EXPECT_FALSE(Exists(EditFormName(0)));

  const ScriptOutcome outcome = Edit({{raise}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  SystemConfig expected = testing::ExampleRecord();
  expected.dcCount = 2;
  expected.dcs[2] = {12, 2.5f, 1};
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
}

// The ends that save nothing: the form left as it was (0), an editor that fails (1), an editor
// ended by a break (130) or a termination of this process (its signal, raised again). The form
// is removed unless it holds what the operator typed, and then the message names it.
TEST_F(EditCommandTest, EndsThatSaveNothingLeaveTheFileAndNameAKeptForm) {
  const auto typed = [](const std::string& form) {
    return WithValue(form, "topEndFrequency", "600");
  };
  struct Case {
    const char* name;
    EditorRound round;
    int status;
    int signal;
    std::string err;
    bool kept;
  };
  const std::string kept = "; the edited form is kept in " + EditFormName(0) + "\n";
  for (const Case& c : std::vector<Case>{
           {"left as it was",
            {},
            0,
            0,
            "vantorel-config: the form was left as it was; nothing was saved\n",
            false},
           {"editor fails",
            {{}, {true, 1, 0, 0}},
            1,
            0,
            "vantorel-config: the editor exited with status 1; nothing was saved; QKT.CNF is "
            "unchanged\n",
            false},
           {"editor fails after a change",
            {typed, {true, 3, 0, 0}},
            1,
            0,
            "vantorel-config: the editor exited with status 3; nothing was saved; QKT.CNF is "
            "unchanged" +
                kept,
            true},
           {"no editor",
            {{}, {false, 0, 0, 0}},
            1,
            0,
            "vantorel-config: the editor could not be started; nothing was saved; QKT.CNF is "
            "unchanged\n",
            false},
           {"editor killed",
            {typed, {true, 0, SIGKILL, 0}},
            1,
            0,
            "vantorel-config: the editor was ended by SIGKILL; nothing was saved; QKT.CNF is "
            "unchanged" +
                kept,
            true},
           {"break",
            {{}, {true, 0, SIGINT, 0}},
            130,
            0,
            "vantorel-config: the edit was interrupted (SIGINT); QKT.CNF is unchanged\n",
            false},
           {"termination after a change",
            {typed, {true, 0, SIGTERM, SIGTERM}},
            143,
            SIGTERM,
            "vantorel-config: the edit was interrupted (SIGTERM); QKT.CNF is unchanged" + kept,
            true},
       }) {
    SCOPED_TRACE(c.name);
    forms.clear();
    paths.clear();
    const ScriptOutcome outcome = Edit({c.round});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    ExpectNothingSaved();
    EXPECT_EQ(Exists(EditFormName(0)), c.kept);
    if (c.kept) {
      EXPECT_EQ(directory.Read(EditFormName(0)), typed(forms[0]));
    }
    ::unlink((directory.path() + "/" + EditFormName(0)).c_str());
  }
}

// A refused value, with an operator to ask: the refusals on standard error, then the form again
// with them at its top and everything typed still in it, their lines numbered as it shows them;
// a good value on the second round is saved.
TEST_F(EditCommandTest, ARefusedFormOpensAgainWithItsRefusalsUntilItIsGood) {
  const ScriptOutcome outcome =
      Edit({{[](std::string form) {
              form = WithValue(form, "systemFile", "SOUTH");
              return WithValue(form, "topEndFrequency", "abc");
            }},
            {[](const std::string& form) { return WithValue(form, "topEndFrequency", "550"); }}},
           {EditAnswer{true, 0}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  ASSERT_EQ(forms.size(), 2u);
  // The form's line 15 holds the bad value once three lines of refusals stand above it.
  const std::string refusal = "QKTCNF.EDT:15: topEndFrequency: not a number ('abc')";
  EXPECT_EQ(told, "vantorel-config: " + refusal + "\n");
  EXPECT_TRUE(forms[1].starts_with("# ! Nothing was saved: the lines below were refused."));
  EXPECT_NE(forms[1].find("\n# ! " + refusal + "\n# The settings of QKT.CNF"), std::string::npos);
  std::size_t lineStart = 0;
  for (int line = 1; line < 15; ++line) lineStart = forms[1].find('\n', lineStart) + 1;
  EXPECT_TRUE(forms[1].substr(lineStart).starts_with("topEndFrequency=abc\n"));
  EXPECT_NE(forms[1].find("\nsystemFile=SOUTH\n"), std::string::npos);
  SystemConfig expected = testing::ExampleRecord();
  expected.topEndFrequency = 550;
  expected.systemFile = "SOUTH";
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
  EXPECT_FALSE(Exists(EditFormName(0)));
}

// Refused values where nobody can be asked (2), where the operator gives up (2) or breaks off
// at the question (130): nothing is saved, and the form is kept with the refusals at its top,
// ready to be mended and loaded, where the message names it.
TEST_F(EditCommandTest, ARefusedFormIsKeptWhereItIsNotEditedAgain) {
  const auto bad = [](const std::string& form) { return WithValue(form, "dcs.1.value", "1E99"); };
  const std::string refusal = "vantorel-config: QKTCNF.EDT:";
  struct Case {
    const char* name;
    bool terminal;
    std::vector<EditAnswer> answers;
    int status;
    int signal;  // raised again
  };
  for (const Case& c : std::vector<Case>{
           {"not a terminal", false, {}, 2, 0},
           {"given up", true, {EditAnswer{false, 0}}, 2, 0},
           {"break at the question", true, {EditAnswer{false, SIGINT}}, 130, 0},
           // Sent by another process (kill): the end of the run, as a termination is.
           {"break sent at the question", true, {EditAnswer{false, SIGINT, true}}, 130, SIGINT},
       }) {
    SCOPED_TRACE(c.name);
    told.clear();
    const ScriptOutcome outcome = Edit({{bad}}, c.answers, c.terminal);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.signal, c.signal);
    EXPECT_TRUE(outcome.err.ends_with("QKT.CNF is unchanged; the edited form is kept in " +
                                      EditFormName(0) + "\n"))
        << outcome.err;
    EXPECT_EQ(told.empty(), !c.terminal);
    ExpectNothingSaved();
    const std::string kept = directory.Read(EditFormName(0));
    EXPECT_TRUE(kept.starts_with("# ! Nothing was saved")) << kept;
    EXPECT_NE(kept.find("\ndcs.1.value=1E99\n"), std::string::npos);
    ::unlink((directory.path() + "/" + EditFormName(0)).c_str());
  }
  // The kept form, mended, loads as key lines do.
  Edit({{bad}}, {}, false);
  directory.Write(EditFormName(0), WithValue(directory.Read(EditFormName(0)), "dcs.1.value", "9"));
  PosixFileSystem files(directory.path());
  ScriptContext context{files, directory.path(), [] { return today; }, {}, {}, {}};
  const ScriptOutcome loaded = RunScriptCommand(ParseOptions({"--load", "QKTCNF.EDT"}), context);
  EXPECT_EQ(loaded.status, 0) << loaded.err;
  SystemConfig expected = testing::ExampleRecord();
  expected.dcs[1].value = 9;
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
}

// What the form's reading makes of counts and of a form with nothing to save: a lowered count
// drops its entries, whose lines still stand as the form showed them, but not a value typed into
// one of them; every refusal of a form ends with 2 (a key beyond its count, once 4); a form
// emptied, or put back to the file's values after a refusal, says that nothing was saved.
TEST_F(EditCommandTest, ALoweredCountDropsItsEntriesAndAFormWithoutChangesSavesNothing) {
  const auto lowered = [](const std::string& form) { return WithValue(form, "dcCount", "0"); };
  const auto noChange = "vantorel-config: the form holds no change; nothing was saved\n";
  struct Case {
    const char* name;
    std::vector<EditorRound> rounds;
    std::vector<EditAnswer> answers;
    int status;
    std::string err;  // its start
    bool saved;
  };
  for (const Case& c : std::vector<Case>{
           {"a lowered count", {{lowered}}, {}, 0, "", true},
           {"a lowered count with a value typed into a dropped entry",
            {{[&](const std::string& form) {
              return WithValue(lowered(form), "dcs.1.hiLoss", "2");
            }}},
            {},
            2,
            "vantorel-config: QKTCNF.EDT:43: dcs.1.hiLoss: changed, but dcCount 0 drops this "
            "entry; raise dcCount or put the value back\n",
            false},
           {"an entry beyond its count",
            {{[](const std::string& form) { return form + "taps.1.value=3\n"; }}},
            {},
            2,
            "vantorel-config: QKTCNF.EDT:",
            false},
           {"an emptied form",
            {{[](const std::string&) { return std::string(); }}},
            {},
            0,
            noChange,
            false},
           {"a form put back after a refusal",
            {{[](const std::string& form) { return WithValue(form, "topEndFrequency", "x"); }},
             {[](const std::string& form) { return WithValue(form, "topEndFrequency", "450"); }}},
            {EditAnswer{true, 0}},
            0,
            noChange,
            false},
       }) {
    SCOPED_TRACE(c.name);
    const ScriptOutcome outcome = Edit(c.rounds, c.answers, !c.answers.empty());
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_TRUE(outcome.err.starts_with(c.err)) << outcome.err;
    EXPECT_EQ(outcome.err.empty(), c.err.empty()) << outcome.err;
    if (c.saved) {
      SystemConfig expected = testing::ExampleRecord();
      expected.dcCount = 0;
      EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
      directory.Write(configFileName, ExampleConfig());
      ::unlink((directory.path() + "/" + backupFileName).c_str());
    } else {
      ExpectNothingSaved();
    }
    // Only a refused form is kept.
    EXPECT_EQ(Exists(EditFormName(0)), c.status == 2);
    ::unlink((directory.path() + "/" + EditFormName(0)).c_str());
  }
}

// The run lock is held for the whole edit: a change made meanwhile by another command is
// refused, and the form of a second edit takes the next free name.
TEST_F(EditCommandTest, TheRunLockIsHeldForTheWholeEdit) {
  ScriptOutcome during;
  const ScriptOutcome outcome = Edit({{[&](const std::string& form) {
    PosixFileSystem files(directory.path());
    ScriptContext context{files, directory.path(), [] { return today; }, {}, {}, {}};
    during = RunScriptCommand(ParseOptions({"--set", "topEndFrequency=600"}), context);
    return WithValue(form, "topEndFrequency", "550");
  }}});
  EXPECT_EQ(during.status, 5);
  EXPECT_NE(during.err.find("another run holds the lock of this directory"), std::string::npos);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);

  directory.Write(EditFormName(0), "left by another edit\n");
  paths.clear();
  Edit({{}});
  EXPECT_EQ(paths, std::vector<std::string>{EditFormName(1)});
  EXPECT_EQ(directory.Read(EditFormName(0)), "left by another edit\n");
}

// Where the directory refuses a new file, the form goes to the first spare place that takes it
// (as a rescue copy does), and the messages name it there.
TEST_F(EditCommandTest, AFormThatTheDirectoryRefusesGoesToASparePlace) {
  PosixFileSystem inner(directory.path());
  testing::FaultFileSystem refusing(inner);
  refusing.FailAt(testing::FileOperation::createExclusive, 0, EACCES);
  TempDirectory spare;
  PosixFileSystem spareFiles(spare.path());
  const std::string form = spare.path() + "/" + EditFormName(0);
  const ScriptOutcome saved =
      Edit({{[](const std::string& text) { return WithValue(text, "topEndFrequency", "550"); }}},
           {}, true, {}, &refusing, {{&spareFiles, spare.path()}});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(paths, std::vector<std::string>{form});
  EXPECT_EQ(spare.Names(), std::vector<std::string>{});
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);

  const ScriptOutcome refused =
      Edit({{[](const std::string& text) { return WithValue(text, "topEndFrequency", "x"); }}}, {},
           false, {}, &refusing, {{&spareFiles, spare.path()}});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.err.starts_with("vantorel-config: " + form + ":15: topEndFrequency: "))
      << refused.err;
  EXPECT_TRUE(refused.err.ends_with("the edited form is kept in " + form + "\n")) << refused.err;

  // A place that fails in any way gives way to the next: one that is not there, one whose every
  // name is taken; where none takes the form, each is named with its reason.
  TempDirectory full;
  for (int number = 0; number < 1000; ++number) full.Write(EditFormName(number), "");
  PosixFileSystem fullFiles(full.path());
  PosixFileSystem goneFiles("/nonexistent");
  const ScriptOutcome last =
      Edit({{[](const std::string& text) { return WithValue(text, "topEndFrequency", "600"); }}},
           {}, true, {}, &refusing,
           {{&goneFiles, "/nonexistent"}, {&fullFiles, full.path()}, {&spareFiles, spare.path()}});
  EXPECT_EQ(last.status, 0) << last.err;
  EXPECT_EQ(paths.back(), spare.path() + "/" + EditFormName(1));  // the refused one is kept
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 600);

  const ScriptOutcome nowhere =
      Edit({}, {}, true, {}, &refusing, {{&goneFiles, "/nonexistent"}, {&fullFiles, full.path()}});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_EQ(nowhere.err,
            "vantorel-config: no form can be made for the editor: .: Permission denied; "
            "/nonexistent: No such file or directory; " +
                full.path() +
                ": QKTCNF.EDT to QKTCNF999.EDT are all taken; QKT.CNF is unchanged\n");
}

// A missing file is refused as --set refuses it, and made from the empty record with --create.
TEST_F(EditCommandTest, AMissingFileIsEditedOnlyWithCreate) {
  ::unlink((directory.path() + "/" + configFileName).c_str());
  const ScriptOutcome refused = Edit({});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--create makes a new one"), std::string::npos) << refused.err;
  const ScriptOutcome created =
      Edit({{[](const std::string& form) { return WithValue(form, "topEndFrequency", "750"); }}},
           {}, true, {"--create"});
  EXPECT_EQ(created.status, 0) << created.err;
  const SystemConfig expected = testing::RecordOf({"topEndFrequency=750"});
  EXPECT_EQ(directory.Read(configFileName), SavedToday(expected));
}

// How a user other than the test's shows in a refusal: by name where the system has one.
std::string UserShown(unsigned uid) {
  const passwd* entry = ::getpwuid(uid);
  const std::string number = "uid " + std::to_string(uid);
  return entry != nullptr ? "user " + std::string(entry->pw_name) + " (" + number + ")" : number;
}

// A form that the editor's run leaves as something else than the operator's own regular file is
// refused without a byte of it read or shown, whatever it leads to: nothing is saved, the
// message says what it has become, and what stands under its name is left as it is.
TEST_F(EditCommandTest, AFormThatIsNoLongerTheOperatorsOwnFileIsRefusedUnread) {
  const bool root = ::geteuid() == 0;
  TempDirectory secrets;
  const std::string secretText = "topEndFrequency=999\nsecret line 0451\n";
  secrets.Write("secret", secretText);
  ASSERT_EQ(::chmod(secrets.PathOf("secret").c_str(), 0600), 0);
  const auto replaced = [](const std::function<void(const std::string&)>& make) {
    return [make](const std::string& form) {
      std::filesystem::remove(form);
      make(form);
    };
  };
  const std::string secret = secrets.PathOf("secret");
  const std::string head = "vantorel-config: QKTCNF.EDT: the edited form ";
  const std::string tail = "; nothing was saved; QKT.CNF is unchanged\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& form)> become;
    EditorEnd end;
    std::string err;
    bool needsRoot = false;
  };
  const std::vector<Case> cases = {
      {"a link to a file only root may read",
       replaced(
           [&](const std::string& form) { ASSERT_EQ(::symlink(secret.c_str(), form.c_str()), 0); }),
       {},
       head + "cannot be read: it is now a symbolic link, not a regular file" + tail},
      {"a link, and the editor fails",
       replaced(
           [&](const std::string& form) { ASSERT_EQ(::symlink(secret.c_str(), form.c_str()), 0); }),
       {true, 1, 0, 0},
       "vantorel-config: the editor exited with status 1; nothing was saved; QKT.CNF is "
       "unchanged; the edited form, left where it is, cannot be read: it is now a symbolic "
       "link, not a regular file\n"},
      {"a directory",
       replaced([](const std::string& form) { ASSERT_EQ(::mkdir(form.c_str(), 0755), 0); }),
       {},
       head + "cannot be read: it is now a directory, not a regular file" + tail},
      {"a named pipe, which is not waited for",
       replaced([](const std::string& form) { ASSERT_EQ(::mkfifo(form.c_str(), 0600), 0); }),
       {},
       head + "cannot be read: it is now a named pipe, not a regular file" + tail},
      {"gone",
       [](const std::string& form) { std::filesystem::remove(form); },
       {},
       head + "cannot be read: it is gone" + tail},
      {"too large",
       [](const std::string& form) {
         std::ofstream(form, std::ios::binary) << std::string(maxRequestBytes + 1, '#');
       },
       {},
       head + "cannot be read: it holds more than 1048576 bytes, the most that a form may hold" +
           tail},
      {"a file of another user",
       replaced([&](const std::string& form) {
         std::ofstream(form, std::ios::binary) << secretText;
         ASSERT_EQ(::chown(form.c_str(), 65534, 65534), 0);
       }),
       {},
       head + "is not taken: it now belongs to " + UserShown(65534) + tail,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) {
      std::fprintf(stderr, "skipped \"%s\": giving a file to another user needs root\n", c.name);
      continue;
    }
    const std::string form = directory.PathOf(EditFormName(0));
    const ScriptOutcome outcome = Edit({{{}, c.end, c.become}});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.find("secret"), std::string::npos);
    ExpectNothingSaved();
    EXPECT_EQ(secrets.Read("secret"), secretText);
    // What the form became stays: it is nobody's to remove but its owner's.
    EXPECT_EQ(Exists(EditFormName(0)), std::string(c.name) != "gone");
    std::filesystem::remove_all(form);
  }
}

// An editor that saves by writing a new file and renaming it over the form makes a new file of
// the operator's own: it is taken, saved, and removed.
TEST_F(EditCommandTest, AFormSavedByRenameIsTaken) {
  const ScriptOutcome outcome =
      Edit({{{}, {}, [this](const std::string& form) {
               const std::string text = testing::ReadFileBytes(form);
               directory.Write("QKTCNF.EDT~", WithValue(text, "topEndFrequency", "550"));
               ASSERT_EQ(::rename(directory.PathOf("QKTCNF.EDT~").c_str(), form.c_str()), 0);
             }}});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(LoadConfigFromBytes(directory.Read(configFileName)).topEndFrequency, 550);
  EXPECT_EQ(directory.Names(),
            (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK"}));
}

// The refusals go into the very file that was read: another file put under the form's name
// between the reading and the writing is left as it is, and the message says so.
TEST_F(EditCommandTest, RefusalsAreWrittenOnlyIntoTheFormThatWasRead) {
  PosixFileSystem inner(directory.path());
  testing::FaultFileSystem files(inner);
  files.DoAt(testing::FileOperation::openForWriting, 1, [this] {
    directory.Write("planted", "somebody's\n");
    ASSERT_EQ(::rename(directory.PathOf("planted").c_str(), directory.PathOf("QKTCNF.EDT").c_str()),
              0);
  });
  const ScriptOutcome outcome =
      Edit({{[](const std::string& form) { return WithValue(form, "topEndFrequency", "abc"); }}},
           {}, false, {}, &files);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(outcome.err.ends_with(
      "vantorel-config: nothing was saved; QKT.CNF is unchanged; another file was put under the "
      "name of the edited form QKTCNF.EDT meanwhile, and is left as it is\n"))
      << outcome.err;
  EXPECT_EQ(directory.Read("QKTCNF.EDT"), "somebody's\n");
  ExpectNothingSaved();
}

// A form is as written only while every byte of it is: its closing lines carry a check of the
// rest. Only the names that EditFormName gives are forms' names.
TEST(EditFormTest, AFormIsAsWrittenOnlyWhileEveryByteIs) {
  const std::string written = ClosedForm("# header\ntopEndFrequency=450\n");
  EXPECT_TRUE(written.ends_with(
      "by the next run here; one that holds changes is kept, and the next --edit names it.\n"));
  struct Case {
    const char* name;
    std::string text;
    bool asWritten;
  };
  std::string valueChanged = written;
  valueChanged[valueChanged.find("450")] = '5';
  std::string checkChanged = written;
  checkChanged[checkChanged.find("Form check ") + 11] ^= 1;
  for (const Case& c : std::vector<Case>{
           {"as written", written, true},
           {"a value changed", valueChanged, false},
           {"its check changed", checkChanged, false},
           {"a line added", written + "tapCount=1\n", false},
           {"a line added before", "tapCount=1\n" + written, false},
           {"its closing cut", written.substr(0, written.size() - 1), false},
           {"the closing alone", ClosedForm(""), true},
           {"empty", "", false},
       }) {
    EXPECT_EQ(IsFormAsWritten(c.text), c.asWritten) << c.name;
  }
  for (int number : {0, 1, 2, 10, 999}) EXPECT_TRUE(IsEditFormName(EditFormName(number)));
  for (const char* name : {"QKTCNF0.EDT", "QKTCNF01.EDT", "QKTCNF.edt", "QKTCNF-1.EDT",
                           "QKTCNF1.EDT~", "XQKTCNF.EDT", "QKTCNF.SAV"}) {
    EXPECT_FALSE(IsEditFormName(name)) << name;
  }
}

// What edits that ended left: the next run that takes the lock removes the forms that hold just
// what they were written with; the next --edit names those that hold changes, on standard
// error before its editor starts. Neither touches anything but the operator's own regular
// files under forms' names, nor a form whose edit still runs (it holds the form's lock).
TEST_F(EditCommandTest, FormsThatEndedEditsLeftAreRemovedAsWrittenAndNamedChanged) {
  Edit({{}});
  ASSERT_EQ(forms.size(), 1u);
  const std::string asWritten = forms[0];
  ASSERT_TRUE(IsFormAsWritten(asWritten));
  TempDirectory elsewhere;
  elsewhere.Write("form", asWritten);
  directory.Write("QKTCNF.EDT", asWritten);
  directory.Write("QKTCNF2.EDT", WithValue(asWritten, "topEndFrequency", "550"));
  directory.Write("QKTCNF7.EDT", asWritten + "# a note of the operator's\n");
  directory.Write("QKTCNF07.EDT", asWritten);  // no form's name
  ASSERT_EQ(::symlink(elsewhere.PathOf("form").c_str(), directory.PathOf("QKTCNF3.EDT").c_str()),
            0);
  directory.Write("QKTCNF4.EDT", asWritten);
  const int running = ::open(directory.PathOf("QKTCNF4.EDT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(running, LOCK_EX | LOCK_NB), 0);
  std::vector<std::string> left = {"QKTCNF07.EDT", "QKTCNF2.EDT", "QKTCNF3.EDT", "QKTCNF4.EDT",
                                   "QKTCNF7.EDT"};
  if (::geteuid() == 0) {
    directory.Write("QKTCNF5.EDT", asWritten);
    ASSERT_EQ(::chown(directory.PathOf("QKTCNF5.EDT").c_str(), 65534, 65534), 0);
    left.push_back("QKTCNF5.EDT");
  }
  const auto names = [&] {
    std::vector<std::string> formNames;
    for (const std::string& name : directory.Names()) {
      if (name.starts_with("QKTCNF") && name.ends_with(".EDT")) formNames.push_back(name);
    }
    return formNames;
  };

  PosixFileSystem files(directory.path());
  ScriptContext context{files, directory.path(), [] { return today; }, {}, {}, {}};
  const ScriptOutcome set = RunScriptCommand(ParseOptions({"--set", "tapCount=0"}), context);
  EXPECT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  std::sort(left.begin(), left.end());
  EXPECT_EQ(names(), left);

  told.clear();
  paths.clear();
  const ScriptOutcome edit = Edit({{}});
  EXPECT_EQ(edit.status, 0) << edit.err;
  EXPECT_EQ(told,
            "vantorel-config: an earlier edit was left in QKTCNF2.EDT; load it with --load, or "
            "remove it\n"
            "vantorel-config: an earlier edit was left in QKTCNF7.EDT; load it with --load, or "
            "remove it\n");
  EXPECT_EQ(paths, std::vector<std::string>{EditFormName(0)});
  EXPECT_EQ(names(), left);
  EXPECT_EQ(elsewhere.Read("form"), asWritten);

  // Once its edit has ended, the form it held goes too.
  ::close(running);
  EXPECT_EQ(RunScriptCommand(ParseOptions({"--set", "tapCount=0"}), context).status, 0);
  left.erase(std::find(left.begin(), left.end(), "QKTCNF4.EDT"));
  EXPECT_EQ(names(), left);
}

}  // namespace
}  // namespace vantorel
