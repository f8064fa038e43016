// A save whose directory then fails to sync, in every way a run saves: the commands for scripts
// (--set, --restore, --edit) and the dialogue, in process through the fault file system. The
// change is made; one line says that it is not known to be on disk, and the status (6) tells it
// from success. A sync that the file system does not offer is passed over in silence.

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/save_file.h"
#include "control/options.h"
#include "control/startup.h"
#include "script/edit_command.h"
#include "script/script.h"
#include "tests/control/script_records.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::FaultFileSystem;
using testing::FileOperation;
using testing::TempDirectory;

const std::string notOnDiskLine =
    "the change is made, but not known to be on disk: the directory of 'QKT.CNF' failed to "
    "sync: Input/output error";

struct Case {
  int error;
  bool told;
};
constexpr Case cases[] = {{EINVAL, false}, {ENOSYS, false}, {EOPNOTSUPP, false}, {EIO, true}};

// --edit in process, its editor setting topEndFrequency to 550 in the form.
ScriptOutcome EditIn(const TempDirectory& directory, FileSystem& files) {
  const Options options = ParseOptions({"--edit"});
  ScriptContext context{files, directory.path(), [] { return testing::scriptDay; }, {}, {}, {}};
  EditHooks hooks;
  hooks.runEditor = [&](const std::string& path) {
    const std::string full = path.starts_with('/') ? path : directory.PathOf(path);
    std::string form = testing::ReadFileBytes(full);
    const std::size_t at = form.find("\ntopEndFrequency=") + 1;
    form.replace(at, form.find('\n', at) - at, "topEndFrequency=550");
    std::ofstream(full, std::ios::binary) << form;
    return EditorEnd{};
  };
  hooks.tell = [](const std::string&) {};
  context.edit = &hooks;
  return RunScriptCommand(options, context);
}

TEST(DirectorySyncTest, TheCommandsSaveAndTellASyncThatFailed) {
  struct Command {
    const char* what;
    std::vector<std::string_view> arguments;  // none: --edit
  };
  const Command commands[] = {
      {"--set", {"--set", "topEndFrequency=550"}},
      {"--restore", {"--restore", "QKTCNF.SAV"}},
      {"--edit", {}},
  };
  SystemConfig expected = testing::ExampleRecord();
  expected.topEndFrequency = 550;
  for (const Command& command : commands) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(command.what) + ", " + std::strerror(c.error));
      TempDirectory here;
      here.Write(configFileName, testing::ExampleConfig());
      here.Write("QKTCNF.SAV", testing::SavedToday(expected));
      PosixFileSystem posix(here.path());
      FaultFileSystem files(posix);
      files.FailAt(FileOperation::syncDirectory, 0, c.error);
      const ScriptOutcome outcome =
          command.arguments.empty() ? EditIn(here, files)
                                    : testing::RunScript(here, command.arguments, {{}, {}, &files});
      EXPECT_TRUE(outcome.saved);
      EXPECT_EQ(outcome.status, c.told ? 6 : 0);
      EXPECT_EQ(outcome.err, c.told ? "vantorel-config: " + notOnDiskLine + "\n" : "");
      EXPECT_EQ(here.Read(configFileName), testing::SavedToday(expected));
      EXPECT_EQ(here.Read(backupFileName), testing::ExampleConfig());
      // The form of a saved edit goes, as after any save.
      EXPECT_EQ(here.Names(), (std::vector<std::string>{".QKT.CNF.history", "QKT.CNF", "QKTCNF.BAK",
                                                        "QKTCNF.SAV"}));
    }
  }
}

// The dialogue's screen is that of any save; the line is for the caller to write once the
// terminal is given back, and the status tells it.
TEST(DirectorySyncTest, TheDialogueSavesWithItsScreenAsEverAndTellsASyncThatFailed) {
  testing::Session synced("2\r4\r");
  synced.directory.Write(configFileName, testing::ExampleConfig());
  const RunEnd plain = RunProgram(synced.dialogue);
  ASSERT_EQ(plain.status, ExitStatus::saved);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    testing::Session s("2\r4\r");
    s.directory.Write(configFileName, testing::ExampleConfig());
    s.files.FailAt(FileOperation::syncDirectory, 0, c.error);
    const RunEnd end = RunProgram(s.dialogue);
    EXPECT_EQ(end.reason, EndReason::saved);
    EXPECT_EQ(end.status, c.told ? ExitStatus::notOnDisk : ExitStatus::saved);
    EXPECT_EQ(static_cast<int>(end.status), c.told ? 6 : 0);
    EXPECT_EQ(SaveFileNotes(end.saved),
              c.told ? std::vector{notOnDiskLine} : std::vector<std::string>{});
    EXPECT_EQ(end.rowsToKeep, plain.rowsToKeep);
    EXPECT_EQ(s.console.screen().Rows(), synced.console.screen().Rows());
    EXPECT_EQ(s.directory.Read(configFileName), synced.directory.Read(configFileName));
  }
}

}  // namespace
}  // namespace vantorel
