// A whole run of the program, in process, over any keys, from any starting "QKT.CNF", with file
// operations failing where the input says. Whatever happens, afterwards:
// - "QKT.CNF" holds its old bytes (or is still missing), or the complete file of the record the
//   run saved; a run that ends saved leaves exactly that file;
// - a file a save wrote loads back to the record it was written from and checks clean (a text
//   that already held a control character excepted: the check warns of it and a save keeps it;
//   and a stamp too long for a field, of which a load reads the first part);
// - an existing "QKTCNF.BAK" is untouched, and a new one is the old "QKT.CNF" byte for byte;
// - a rescue file "QKTCNF.SAV", where one is left, loads;
// - no other file is left behind (but the history folder of a run that saved) unless removing one
//   was made to fail;
// - the cursor never leaves the screen.
//
// The input: a header of 12 bytes, the starting file, then the keys.
//   byte 0      bit 0: "QKT.CNF" exists; bit 1: "QKTCNF.BAK" exists; bit 2: once the keys are
//               used up, "4" and Enter follow until the run ends (every mode and row takes
//               them, and the run reaches the save); bit 3: an operator break after the key
//               counted by byte 3
//   bytes 1, 2  the length of the starting file, low byte first
//   byte 3      the break comes once 4 * byte 3 keys have been read
//   bytes 4-11  two faults, 4 bytes each: the operation, its call number (0 for every call), the
//               error, the bytes a failing write lets through first
// Keys: CR or LF is Enter, BS Backspace, 0x02 the Left arrow, ESC Esc, 32 to 126 themselves,
// bytes from 128 Enter, other bytes a key that does nothing.

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "config/save_history.h"
#include "console/console.h"
#include "control/rescue.h"
#include "control/startup.h"
#include "editors/dialogue.h"
#include "script/check_config.h"
#include "storage/file_system.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/scripted_terminal.h"
#include "tests/support/temp_directory.h"

namespace vantorel::testing {
namespace {

constexpr const char* rescueFileName = "QKTCNF.SAV";
constexpr std::size_t headerSize = 12;
constexpr int finishingAnswers = 400;  // more rows than a review of full lists has
constexpr std::string_view oldBackup = "\"an older configuration\"\r\n";

constexpr FileOperation operations[] = {
    FileOperation::openForReading,
    FileOperation::status,
    FileOperation::permissionBits,
    FileOperation::checkWritable,
    FileOperation::link,
    FileOperation::createExclusive,
    FileOperation::write,
    FileOperation::sync,
    FileOperation::close,
    FileOperation::rename,
    FileOperation::renameNoReplace,
    FileOperation::remove,
    FileOperation::syncDirectory,
};
constexpr int errors[] = {EIO,   ENOSPC, EDQUOT, EACCES, EPERM,  EROFS,  EEXIST,
                          EXDEV, EMLINK, ENOENT, EINTR,  EISDIR, ENOTSUP};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_dialogue: %s\n", what);
  std::abort();
}

void Expect(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// The scripted keys, an operator break after a given number of them, and a screen that is only
// looked at, not kept.
class FuzzTerminal final : public ScriptedTerminal {
 public:
  explicit FuzzTerminal(std::optional<std::size_t> breakAfter) : breakAfter_(breakAfter) {}

  void Show(const Screen& screen) override { ExpectCursorOnScreen(screen); }
  Key WaitKey() override {
    BreakWhenDue();
    Key key = ScriptedTerminal::WaitKey();
    ++keysRead_;
    return key;
  }
  // No break is ever queued among the keys, so the queue need not be searched for one.
  void CheckInterrupts() override { BreakWhenDue(); }

  static void ExpectCursorOnScreen(const Screen& screen) {
    Expect(screen.CursorRow() >= 1 && screen.CursorRow() <= screenRows &&
               screen.CursorColumn() >= 1 && screen.CursorColumn() <= screenColumns,
           "the cursor left the screen");
  }

 private:
  void BreakWhenDue() {
    if (breakAfter_ && keysRead_ >= *breakAfter_) {
      breakAfter_.reset();
      throw OperatorBreak{};
    }
  }
  std::optional<std::size_t> breakAfter_;
  std::size_t keysRead_ = 0;
};

void TypeKeys(ScriptedTerminal& terminal, std::string_view keys) {
  for (char c : keys) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\r' || byte == '\n' || byte >= 128) {
      terminal.Press(Key::Of(Key::Kind::enter));
    } else if (byte == '\b') {
      terminal.Press(Key::Of(Key::Kind::backspace));
    } else if (byte == 0x02) {
      terminal.Press(Key::Of(Key::Kind::left));
    } else if (byte == 0x1b) {
      terminal.Press(Key::Of(Key::Kind::escape));
    } else if (byte >= 32 && byte <= 126) {
      terminal.Press(Key::Character(c));
    } else {
      terminal.Press(Key::Of(Key::Kind::other));
    }
  }
}

std::optional<std::string> ReadIfThere(const TempDirectory& directory, std::string_view name) {
  if (!directory.Exists(name)) return std::nullopt;
  return directory.Read(name);
}

// Whether a text the check looks at holds a control character; such a text comes only from the
// starting file, and the check warns of it in every file that keeps it.
bool HoldsControlCharacter(const SystemConfig& config) {
  std::vector<const std::string*> texts{&config.systemFile};
  for (std::size_t i = 1; i <= config.ampModules.capacity; ++i)
    texts.push_back(&config.ampModules[i].name);
  for (std::size_t i = 1; i <= config.stations.capacity; ++i)
    texts.push_back(&config.stations[i].name);
  for (std::size_t i = 1; i <= config.fwdEqs.capacity; ++i) texts.push_back(&config.fwdEqs[i].name);
  for (std::size_t i = 1; i <= config.bridgers.capacity; ++i)
    texts.push_back(&config.bridgers[i].id);
  for (const std::string* text : texts) {
    for (char c : *text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 32 || byte == 127) return true;
    }
  }
  return false;
}

// A file a save wrote from `saved`: it loads, every field but the stamp reads back as it was
// saved, the stamp as far as a field reaches, and the file checks clean.
void ExpectSavedFileSound(const std::string& bytes, const SystemConfig& saved,
                          const std::string& directory) {
  SystemConfig loaded;
  try {
    loaded = LoadConfigFromBytes(bytes);
  } catch (const Failure&) {
    Fail("a saved QKT.CNF does not load");
  }
  // A stamp of a field's length or more (a long system file name) is read as its first
  // characters; the rest of its line is never read, which the check counts.
  const bool stampCut = saved.stampLine.size() >= maxFieldLength;
  Expect(stampCut ? loaded.stampLine == saved.stampLine.substr(0, maxFieldLength)
                  : loaded.stampLine == saved.stampLine,
         "the stamp of a saved QKT.CNF does not read back");
  SystemConfig stamped = loaded;
  stamped.stampLine = saved.stampLine;
  Expect(ConfigFileText(stamped) == bytes, "a saved QKT.CNF does not read back as it was saved");
  PosixFileSystem files{directory};
  const CheckReport report = CheckConfig(files);
  Expect(report.status == ExitStatus::clean || HoldsControlCharacter(loaded) || stampCut,
         "a saved QKT.CNF does not check clean");
}

struct Input {
  bool configExists = false;
  bool backupExists = false;
  bool finishWithSave = false;
  std::optional<std::size_t> breakAfter;
  struct Fault {
    FileOperation operation;
    int occurrence;
    int error;
    std::size_t bytesBefore;
  };
  std::vector<Fault> faults;
  std::string_view file;
  std::string_view keys;
};

std::optional<Input> ParseInput(std::string_view data) {
  if (data.size() < headerSize) return std::nullopt;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(data[i]); };
  Input input;
  input.configExists = (byte(0) & 1) != 0;
  input.backupExists = (byte(0) & 2) != 0;
  input.finishWithSave = (byte(0) & 4) != 0;
  if ((byte(0) & 8) != 0) input.breakAfter = std::size_t{4} * byte(3);
  for (std::size_t at = 4; at < headerSize; at += 4) {
    if (byte(at) >= std::size(operations)) continue;
    input.faults.push_back({operations[byte(at)], byte(at + 1) % 5,
                            errors[byte(at + 2) % std::size(errors)], byte(at + 3)});
  }
  std::string_view rest = data.substr(headerSize);
  const std::size_t length = std::min<std::size_t>(byte(1) | (byte(2) << 8), rest.size());
  input.file = rest.substr(0, length);
  input.keys = rest.substr(length);
  return input;
}

void RunOnce(const Input& input) {
  TempDirectory directory;
  if (input.configExists) directory.Write(configFileName, input.file);
  if (input.backupExists) directory.Write(backupFileName, oldBackup);
  const std::optional<std::string> oldConfig = ReadIfThere(directory, configFileName);

  PosixFileSystem disk{directory.path()};
  FaultFileSystem files{disk};
  bool removalFails = false;
  for (const Input::Fault& fault : input.faults) {
    files.FailAt(fault.operation, fault.occurrence, fault.error, fault.bytesBefore);
    removalFails = removalFails || fault.operation == FileOperation::remove;
  }
  FuzzTerminal terminal{input.breakAfter};
  TypeKeys(terminal, input.keys);
  if (input.finishWithSave) {
    for (int i = 0; i < finishingAnswers; ++i) TypeKeys(terminal, "4\r");
  }
  Console console{terminal};
  Dialogue dialogue{console, files, [] { return Date{3, 7, 1991}; }, {}};

  std::optional<ExitStatus> status;
  SystemConfig loaded;
  bool broken = false;
  const RunEnd end = RunProgram(dialogue);
  loaded = end.atStart;
  broken = end.reason == EndReason::operatorBreak || end.reason == EndReason::breakInInput;
  if (end.reason != EndReason::inputEnded && !broken) status = end.status;

  FuzzTerminal::ExpectCursorOnScreen(console.screen());

  const std::optional<std::string> config = ReadIfThere(directory, configFileName);
  const std::string saved = ConfigFileText(dialogue.config);
  // A save whose directory failed to sync afterwards is made, but not known to be on disk.
  if (status == ExitStatus::saved || status == ExitStatus::notOnDisk) {
    Expect(config == saved, "a run that saved left another QKT.CNF than the one it saved");
  } else {
    Expect(status == std::nullopt || status == ExitStatus::failureReported,
           "a run ended in an unknown way");
    Expect(config == oldConfig || config == saved, "QKT.CNF is neither the old nor a new file");
  }
  if (config && config != oldConfig) {
    ExpectSavedFileSound(*config, dialogue.config, directory.path());
  }

  const std::optional<std::string> backup = ReadIfThere(directory, backupFileName);
  if (input.backupExists) {
    Expect(backup == oldBackup, "an existing QKTCNF.BAK was changed");
  } else if (backup) {
    Expect(backup == oldConfig, "a new QKTCNF.BAK is not the old QKT.CNF");
  }

  // A run that ends without saving its changes, other than by the operator's break, keeps them
  // in a rescue copy, here or in the spare directory where this one refuses it: the copy holds
  // the run's record, stamped as a save would stamp it.
  TempDirectory spareDirectory;
  if (status != ExitStatus::saved && !broken && HasUnsavedChanges(loaded, dialogue.config, files)) {
    PosixFileSystem spare{spareDirectory.path()};
    const RescueCopy copy =
        WriteRescueCopy(dialogue, directory.path(), spare, spareDirectory.path());
    // The copy said to be written is read; a first try that failed and could not be removed
    // may have left a part of one under the same name in the working directory.
    std::optional<std::string> rescue;
    if (copy.path.starts_with(spareDirectory.path() + "/")) {
      rescue = ReadIfThere(spareDirectory, rescueFileName);
    } else if (!copy.path.empty()) {
      rescue = ReadIfThere(directory, rescueFileName);
    }
    Expect(copy.path.empty() != rescue.has_value(), "the rescue copy is not where it is said");
    if (rescue) {
      SystemConfig record;
      try {
        record = LoadConfigFromBytes(*rescue);
      } catch (const Failure&) {
        Fail("the rescue file does not load");
      }
      SystemConfig stamped = dialogue.config;
      stamped.stampLine = record.stampLine;
      Expect(ConfigFileText(stamped) == *rescue, "the rescue file is not the run's record");
    }
  }

  if (!removalFails) {
    for (const std::string& name : directory.Names()) {
      // The history folder, of a run that saved.
      const bool history =
          name == HistoryFolderOf(configFileName) && end.reason == EndReason::saved;
      Expect(name == configFileName || name == backupFileName || name == rescueFileName || history,
             "a run left another file behind");
    }
  }
}

}  // namespace
}  // namespace vantorel::testing

// The runs' directories go to memory where the machine has it and no TMPDIR is set, so that the
// save's syncs cost nothing.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  struct stat status {};
  if (std::getenv("TMPDIR") == nullptr && ::stat("/dev/shm", &status) == 0 &&
      S_ISDIR(status.st_mode)) {
    ::setenv("TMPDIR", "/dev/shm", 0);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = vantorel::testing::ParseInput({reinterpret_cast<const char*>(data), size});
  if (input) vantorel::testing::RunOnce(*input);
  return 0;
}
