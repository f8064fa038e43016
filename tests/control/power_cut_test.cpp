// Every way of writing the file, cut by a power failure after each of its steps under three models
// of durability: what the disk holds must load as the old file or the new one, the backup must be
// the first bytes or not there yet, the history must list only versions that the file held (the
// save's own only once the file is on the disk), and the next run must load, save, leave no stray
// name and record the file as it found it before its own version.

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/rescue_file.h"
#include "config/save_file.h"
#include "config/save_history.h"
#include "control/options.h"
#include "script/script.h"
#include "storage/path_name.h"
#include "storage/temporary_file.h"
#include "tests/control/script_records.h"
#include "tests/support/fault_file_system.h"
#include "tests/support/power_cut_file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::DiskImage;
using testing::DiskStep;
using testing::FaultFileSystem;
using testing::FileOperation;
using testing::PowerCutFileSystem;
using testing::PowerCutModel;

const std::string example = testing::ExampleConfig();
const std::string backupBytes = testing::SavedToday(testing::ExampleRecord());

// A command run in process on `files`, on the tests' fixed day.
ScriptOutcome RunOn(FileSystem& files, std::vector<std::string_view> arguments) {
  const Options options = ParseOptions(arguments);
  EXPECT_EQ(options.error, "");
  ScriptContext context{files,
                        ".",
                        [] { return testing::scriptDay; },
                        {},
                        [](int&) { return std::optional<std::string>(); },
                        {}};
  return RunScriptCommand(options, context);
}

// What a file system lets its user do; a new one after the reboot lets the same.
struct Limits {
  bool anonymousFiles = true;
  bool hardLinks = true;
  bool refusing = false;                      // "." refuses new names
  std::set<std::string> protectedNames = {};  // no rename replaces these
};

PowerCutFileSystem FileSystemOf(DiskImage image, const Limits& limits) {
  PowerCutFileSystem files(std::move(image));
  files.anonymousFiles = limits.anonymousFiles;
  files.hardLinks = limits.hardLinks;
  if (limits.refusing) files.refusingDirectories.insert(".");
  files.protectedNames = limits.protectedNames;
  return files;
}

// A failing step of the work, as a full disk or a failing device makes it.
struct StepFault {
  FileOperation operation;
  int occurrence;  // from 1; 0 for every call
  int error;
  std::size_t bytesBefore = 0;
};

// One way of writing: the disk before it, the work (a command, or a call that gives 0 where it
// succeeds) and what it writes.
struct Work {
  const char* name = "";
  DiskImage before;
  Limits limits;
  std::function<int(FileSystem&)> run;
  std::string file = configFileName;    // the file that the work writes, QKT.CNF's target
  bool inPlace = false;                 // written over: the new one may have a tail after it
  bool backupDue = false;               // a first save of an existing file, which keeps a backup
  std::optional<StepFault> fault = {};  // the save fails there, and the old file is to stay
};

DiskImage WithFile(const std::string& bytes, bool backup) {
  DiskImage image;
  image.AddFile(configFileName, bytes);
  if (backup) image.AddFile(backupFileName, backupBytes);
  return image;
}

std::function<int(FileSystem&)> Command(std::vector<std::string_view> arguments) {
  return [arguments](FileSystem& files) { return ExitCode(RunOn(files, arguments).status); };
}

// The disk that `commands` leave, run one after another from `before`: a file with a history.
DiskImage AfterRuns(DiskImage before, const std::vector<std::vector<std::string_view>>& commands) {
  PowerCutFileSystem files(std::move(before));
  for (const auto& arguments : commands) {
    const ScriptOutcome outcome = RunOn(files, arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
  }
  return files.image();
}

// The history of "QKT.CNF" on `disk`, as --history reads it.
HistoryRead HistoryOn(const DiskImage& disk, const Limits& limits);

SystemConfig Changed(Real trunkLevelHi) {
  SystemConfig config = testing::ExampleRecord();
  config.trunkLevelHi = trunkLevelHi;
  return config;
}

std::vector<Work> Works() {
  const auto set = Command({"--set", "trunkLevelHi=44"});
  const auto shrink = Command({"--set", "systemFile=M", "ampModuleCount=0"});
  std::vector<Work> works;
  const auto add = [&](const char* name, DiskImage before,
                       std::function<int(FileSystem&)> run) -> Work& {
    Work& work = works.emplace_back();
    work.name = name;
    work.before = std::move(before);
    work.run = std::move(run);
    return work;
  };
  add("first save, no file", {}, Command({"--create", "--set", "trunkLevelHi=44"}));
  add("first save, backup linked", WithFile(example, false), set).backupDue = true;
  {
    Work& work = add("first save, backup copied", WithFile(example, false), set);
    work.limits.hardLinks = false;
    work.backupDue = true;
  }
  {
    Work& work = add("first save, named temporaries", WithFile(example, false), set);
    work.limits.anonymousFiles = false;
    work.backupDue = true;
  }
  DiskImage sticky = WithFile(example, false);
  sticky.directories["."] = 01777;
  add("first save, sticky directory's copy", sticky, set).backupDue = true;
  {
    // The old file another user's: its backup a copy, the file itself written in place.
    Work& work = add("first save, sticky directory, another user's file", sticky, shrink);
    work.limits.protectedNames = {configFileName};
    work.backupDue = true;
    work.inPlace = true;
  }
  {
    // A backup that is a second name of the old file, as a first save cut off after its link
    // leaves it, made a copy of its own before the file is written in place.
    DiskImage shared = sticky;
    shared.names["."][backupFileName] = *shared.NodeOf(configFileName);
    Work& work =
        add("sticky directory, another user's file, the backup a second name", shared, shrink);
    work.limits.protectedNames = {configFileName};
    work.inPlace = true;
  }
  add("later save", WithFile(example, true), set);
  {
    DiskImage linked;
    linked.AddDirectory("net");
    linked.AddFile("net/QKT.CNF", example);
    linked.AddSymbolicLink(configFileName, "net/QKT.CNF");
    Work& work = add("first save through a link", linked, set);
    work.file = "net/QKT.CNF";
    work.backupDue = true;
  }
  const auto inPlace = [&](const char* name, bool backup,
                           std::function<int(FileSystem&)> run) -> Work& {
    Work& work = add(name, WithFile(example, backup), std::move(run));
    work.limits.refusing = true;
    work.inPlace = true;
    return work;
  };
  inPlace("in place, growing", true,
          Command({"--set", "systemFile=MAINLINE AND THE FEEDERS OF THE EAST SIDE"}));
  inPlace("in place, shrinking", true, shrink);
  inPlace("in place, first save", false, Command({"--set", "systemFile=M"}));
  // A write in place that fails puts the old bytes back.
  inPlace("in place, every write short of space", true, shrink).fault =
      StepFault{FileOperation::write, 0, ENOSPC, 7};
  inPlace("in place, the sync before the cut failing", true, shrink).fault =
      StepFault{FileOperation::sync, 1, EIO};
  inPlace("in place, the cut failing", true, shrink).fault =
      StepFault{FileOperation::truncate, 1, EIO};
  inPlace("in place, the sync after the cut failing", true, shrink).fault =
      StepFault{FileOperation::sync, 2, EIO};
  // The old bytes put back over longer new ones are synced before the file is cut to them.
  const auto grow = Command({"--set", "systemFile=MAINLINE AND THE FEEDERS OF THE EAST SIDE"});
  inPlace("in place, growing, the cut failing", true, grow).fault =
      StepFault{FileOperation::truncate, 1, EIO};
  inPlace("in place, growing, the sync after the cut failing", true, grow).fault =
      StepFault{FileOperation::sync, 2, EIO};
  {
    SystemConfig rescued = testing::ExampleRecord();
    rescued.trunkLevelHi = 44;
    DiskImage image = WithFile(example, true);
    image.AddFile("QKTCNF.SAV", ConfigFileText(rescued));
    add("--restore", image, Command({"--restore", "QKTCNF.SAV"}));
  }
  // With a history: the versions found and made by earlier saves.
  const DiskImage history = AfterRuns(WithFile(example, false),
                                      {{"--set", "trunkLevelHi=44"}, {"--set", "trunkLevelHi=45"}});
  add("later save, with a history", history, Command({"--set", "trunkLevelHi=47"}));
  {
    // Another program's change since the last save, recorded as a version found first.
    DiskImage changed = history;
    changed.nodes.at(*changed.NodeOf(configFileName)).bytes = ConfigFileText(Changed(46));
    add("later save, the file changed by another program", changed,
        Command({"--set", "trunkLevelHi=47"}));
  }
  add("rollback to a version", history, Command({"--restore", "@1"}));
  add("later save, with a history, its sync failing", history,
      Command({"--set", "trunkLevelHi=47"}))
      .fault = StepFault{FileOperation::sync, 1, EIO};
  {
    DiskImage linked;
    linked.AddDirectory("net");
    linked.AddFile("net/QKT.CNF", example);
    linked.AddSymbolicLink(configFileName, "net/QKT.CNF");
    Work& work = add("later save through a link, with a history",
                     AfterRuns(linked, {{"--set", "trunkLevelHi=44"}}),
                     Command({"--set", "trunkLevelHi=47"}));
    work.file = "net/QKT.CNF";
  }
  return works;
}

// The names that may stand in the directories once a run has cleared up.
bool KnownName(const std::string& name, const DiskImage& before) {
  const std::vector<std::string> names = before.Names();
  return name == configFileName || name == backupFileName ||
         std::find(names.begin(), names.end(), name) != names.end();
}

// What is wrong with `disk`, a power cut's image of `work`, which writes `wanted`; `last` where
// the cut came after the work's last step. Empty when nothing is.
std::vector<std::string> Faults(const Work& work, const DiskImage& disk, const std::string& wanted,
                                bool last) {
  std::vector<std::string> faults;
  const std::optional<std::string> old = work.before.Bytes(work.file);
  const std::optional<std::string> now = disk.Bytes(work.file);
  if (last && now != (work.fault ? old : wanted)) {
    faults.push_back(work.fault ? "the old file is not back on the disk"
                                : "the finished save is not on the disk");
  }
  const bool whole = now == old || now == wanted;
  // Written over in place, the file may keep a tail of what was longer: of the old file after
  // the new one, or of the new one after the old bytes put back.
  const std::optional<std::string> head = !work.inPlace || !now || whole  ? std::nullopt
                                          : now->starts_with(wanted)      ? std::optional(wanted)
                                          : old && now->starts_with(*old) ? old
                                                                          : std::nullopt;
  if (!whole && !head) faults.push_back(work.file + " is neither the old file nor the new one");
  if (head) {
    try {
      if (LoadConfigFromBytes(*now) != LoadConfigFromBytes(*head)) {
        faults.push_back(work.file + " with a tail does not load as the file before it");
      }
    } catch (const Failure& failure) {
      faults.push_back(work.file + " with a tail does not load: failure " +
                       std::to_string(static_cast<int>(failure.code)));
    }
  }
  const std::optional<std::string> backupBefore = work.before.Bytes(backupFileName);
  const std::optional<std::string> backup = disk.Bytes(backupFileName);
  if (backupBefore && backup != backupBefore) faults.push_back("the backup is changed");
  if (!backupBefore && backup && backup != old) faults.push_back("the backup is not the old file");
  if (!backupBefore && work.backupDue && last && backup != old) {
    faults.push_back("the finished save's backup is not on the disk");
  }
  if (work.file != configFileName && disk.Bytes(configFileName)) {
    faults.push_back("the link QKT.CNF is replaced by a file");
  }
  return faults;
}

HistoryRead HistoryOn(const DiskImage& disk, const Limits& limits) {
  PowerCutFileSystem files = FileSystemOf(disk, limits);
  return ReadHistory(files);
}

// Whether `bytes`, the file as a disk holds it, is the finished save's `wanted` (in place, with
// a tail that is never read).
bool IsSaved(const Work& work, const std::optional<std::string>& bytes, const std::string& wanted) {
  return bytes && (*bytes == wanted || (work.inPlace && bytes->starts_with(wanted)));
}

// What is wrong with the history on `disk`, a power cut's image of `work`: a version of bytes
// that the file never held, or of the save's own while the save is not on the disk.
std::vector<std::string> HistoryFaults(const Work& work, const DiskImage& disk,
                                       const std::string& wanted) {
  std::vector<std::string> faults;
  std::set<std::string> held;
  for (Version& version : HistoryOn(work.before, work.limits).versions) {
    held.insert(std::move(version.bytes));
  }
  const std::optional<std::string> old = work.before.Bytes(work.file);
  if (old) held.insert(*old);
  const HistoryRead read = HistoryOn(disk, work.limits);
  if (!read.error.empty()) faults.push_back("the history cannot be read: " + read.error);
  const bool saved = IsSaved(work, disk.Bytes(work.file), wanted);
  for (const Version& version : read.versions) {
    const std::string name = "version " + std::to_string(version.number);
    if (held.count(version.bytes) != 0) continue;
    if (version.bytes != wanted) {
      faults.push_back(name + " holds bytes that the file never held");
    } else if (!saved) {
      faults.push_back(name + " holds the save's file, which is not on the disk");
    }
  }
  return faults;
}

// What is wrong with the history that the next save on `disk` left in `files`: a name in the
// folder that is no whole version, the save not its newest version, or the file as the save
// found it not the one before.
std::vector<std::string> NextHistoryFaults(const Work& work, const DiskImage& disk,
                                           PowerCutFileSystem& files) {
  std::vector<std::string> faults;
  const std::string folder = HistoryFolderOf(work.file);
  for (const std::string& name : files.image().Names(folder)) {
    if (name.empty() || name[0] == '0' ||
        name.find_first_not_of("0123456789") != std::string::npos) {
      faults.push_back("the next run leaves " + JoinedPath(folder, name));
    }
  }
  const HistoryRead read = ReadHistory(files);
  for (const std::string& passed : read.passedOver) {
    faults.push_back("the next save leaves what is no version: " + passed);
  }
  // A directory that takes no new name holds no history.
  if (work.limits.refusing) return faults;
  if (read.versions.empty() || read.versions[0].bytes != files.image().Bytes(work.file)) {
    faults.push_back("the next save is not the newest version");
  }
  const std::optional<std::string> found = disk.Bytes(work.file);
  if (found && (read.versions.size() < 2 || read.versions[1].bytes != *found)) {
    faults.push_back("the file as the next save found it is not the version before its own");
  }
  return faults;
}

// What is wrong with the next run on `disk`: a load of the file, a save (which clears what
// ended runs left), the names left and the history.
std::vector<std::string> NextRunFaults(const Work& work, const DiskImage& disk) {
  std::vector<std::string> faults;
  PowerCutFileSystem files = FileSystemOf(disk, work.limits);
  if (disk.Bytes(work.file)) {
    try {
      (void)LoadConfig(files);
    } catch (const Failure& failure) {
      faults.push_back("the next run cannot load the file: failure " +
                       std::to_string(static_cast<int>(failure.code)));
    }
  }
  const ScriptOutcome outcome = RunOn(files, {"--create", "--set", "feederLevelHi=50"});
  if (outcome.status != 0) faults.push_back("the next save fails: " + outcome.err);
  const std::optional<std::string> saved = files.image().Bytes(work.file);
  if (outcome.status == 0 && (!saved || LoadConfigFromBytes(*saved).feederLevelHi != 50)) {
    faults.push_back("the next save is not in the file");
  }
  const std::optional<std::string> backup = disk.Bytes(backupFileName);
  if (backup && files.image().Bytes(backupFileName) != backup) {
    faults.push_back("the next save changed the backup");
  }
  for (const std::string& directory : {std::string("."), DirectoryOf(work.file)}) {
    for (const std::string& name : files.image().Names(directory)) {
      if (!KnownName(name, work.before) && JoinedPath(directory, name) != work.file) {
        faults.push_back("the next run leaves " + JoinedPath(directory, name));
      }
    }
  }
  if (outcome.status == 0) {
    const std::vector<std::string> history = NextHistoryFaults(work, disk, files);
    faults.insert(faults.end(), history.begin(), history.end());
  }
  return faults;
}

// Every fault of every power cut of `work`'s run under `model`, each with the steps that led to
// it and the disk it left. `setUp` prepares the file system that the run is logged on.
std::vector<std::string> PowerCutFaults(
    const Work& work, PowerCutModel model,
    const std::function<void(PowerCutFileSystem&)>& setUp = {}) {
  // What the work writes where nothing fails.
  PowerCutFileSystem clean = FileSystemOf(work.before, work.limits);
  EXPECT_EQ(work.run(clean), 0) << work.name;
  const std::string wanted = clean.image().Bytes(work.file).value_or("");
  PowerCutFileSystem files = FileSystemOf(work.before, work.limits);
  if (setUp) setUp(files);
  FaultFileSystem failing(files);
  if (work.fault) {
    const StepFault& fault = *work.fault;
    failing.FailAt(fault.operation, fault.occurrence, fault.error, fault.bytesBefore);
    EXPECT_NE(work.run(failing), 0) << work.name;
  } else {
    EXPECT_EQ(work.run(failing), 0) << work.name;
  }
  const std::vector<DiskImage> images = CrashImages(work.before, files.steps, model);
  std::vector<std::string> found;
  for (std::size_t cut = 0; cut < images.size(); ++cut) {
    std::vector<std::string> faults = Faults(work, images[cut], wanted, cut + 1 == images.size());
    const std::vector<std::string> history = HistoryFaults(work, images[cut], wanted);
    faults.insert(faults.end(), history.begin(), history.end());
    const std::vector<std::string> next = NextRunFaults(work, images[cut]);
    faults.insert(faults.end(), next.begin(), next.end());
    if (faults.empty()) continue;
    std::string text = std::string(work.name) + ", " + ModelName(model) + ", cut after " +
                       std::to_string(cut) + " of " + std::to_string(files.steps.size()) +
                       " steps:\n";
    for (std::size_t i = 0; i < files.steps.size(); ++i) {
      text += (i < cut ? "  done: " : "  lost: ") + files.steps[i].Text() + "\n";
    }
    for (const std::string& fault : faults) text += "  FAULT: " + fault + "\n";
    found.push_back(text + images[cut].Description());
  }
  return found;
}

class PowerCutTest : public ::testing::TestWithParam<PowerCutModel> {};

INSTANTIATE_TEST_SUITE_P(Models, PowerCutTest,
                         ::testing::Values(PowerCutModel::strict, PowerCutModel::ordered,
                                           PowerCutModel::writtenBack),
                         [](const auto& instance) {
                           return std::string(ModelName(instance.param));
                         });

TEST_P(PowerCutTest, EverySaveLeavesTheOldFileOrTheNewOne) {
  for (const Work& work : Works()) {
    // A write in place that fails part of the way has had pieces of the new file over the old
    // one, which writeback may take to the disk before the old bytes are back: no order of steps
    // keeps that from the disk, so it is left to the models in which unsynced bytes wait.
    if (GetParam() == PowerCutModel::writtenBack && work.inPlace && work.fault &&
        work.fault->operation == FileOperation::write) {
      continue;
    }
    SCOPED_TRACE(work.name);
    for (const std::string& fault : PowerCutFaults(work, GetParam())) ADD_FAILURE() << fault;
  }
}

// A run that ends with changes it did not save leaves a rescue copy: there whole or not at all,
// on the disk once it is told of, QKT.CNF untouched; a name taken is passed over.
TEST_P(PowerCutTest, TheRescueCopyIsWholeOrNotThere) {
  SystemConfig changed = testing::ExampleRecord();
  changed.trunkLevelHi = 44;
  const std::string copy = ConfigFileText(changed);
  const struct {
    const char* what;
    bool anonymous;
    bool firstTaken;
  } cases[] = {{"anonymous", true, false},
               {"named temporaries", false, false},
               {"the first name taken", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImage before = WithFile(example, true);
    if (c.firstTaken) before.AddFile("QKTCNF.SAV", "an earlier copy");
    Work work;
    work.before = before;
    work.limits.anonymousFiles = c.anonymous;
    PowerCutFileSystem files = FileSystemOf(work.before, work.limits);
    const RescueWritten written = WriteRescueFile(files, changed, 0644);
    ASSERT_EQ(written.error, 0);
    ASSERT_EQ(written.name, c.firstTaken ? "QKTCNF1.SAV" : "QKTCNF.SAV");
    const std::vector<DiskImage> images = CrashImages(work.before, files.steps, GetParam());
    for (std::size_t cut = 0; cut < images.size(); ++cut) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " steps");
      const DiskImage& disk = images[cut];
      EXPECT_EQ(disk.Bytes(configFileName), example);
      EXPECT_EQ(disk.Bytes(backupFileName), backupBytes);
      if (c.firstTaken) {
        EXPECT_EQ(disk.Bytes("QKTCNF.SAV"), "an earlier copy");
      }
      const std::optional<std::string> rescued = disk.Bytes(written.name);
      if (rescued || cut + 1 == images.size()) {
        EXPECT_EQ(rescued, copy) << disk.Description();
      }
      Work next = work;
      next.before.AddFile(written.name, copy);
      for (const std::string& fault : NextRunFaults(next, disk)) ADD_FAILURE() << fault;
    }
  }
}

// The checker itself: a disk whose file syncs do nothing, and a save that renames its new file
// into place before syncing it, each leave a state that the checks find.
TEST(PowerCutCheckTest, FindsASaveWhoseSyncsDoNotHappen) {
  for (const PowerCutModel model : {PowerCutModel::strict, PowerCutModel::ordered}) {
    SCOPED_TRACE(ModelName(model));
    for (const Work& work : Works()) {
      if (std::string_view(work.name) != "first save, no file") continue;
      const std::vector<std::string> faults = PowerCutFaults(
          work, model, [](PowerCutFileSystem& files) { files.dropFileSyncs = true; });
      ASSERT_FALSE(faults.empty());
      EXPECT_NE(faults.front().find("neither the old file nor the new one"), std::string::npos)
          << faults.front();
    }
  }
}

TEST(PowerCutCheckTest, FindsARenameBeforeTheSync) {
  const std::string fresh = testing::SavedToday(testing::ExampleRecord());
  // A file made whole under a temporary name, then renamed: the sync in its place, and too late.
  const auto save = [&](bool syncFirst) {
    return [=](FileSystem& files) {
      Opened<OutputFile> out = files.CreateExclusive(".QKT.CNF.1.tmp", 0644);
      if (!out.file) return out.error;
      out.file->Write(fresh);
      if (syncFirst) out.file->Sync();
      if (const int error = files.Rename(".QKT.CNF.1.tmp", configFileName)) return error;
      if (!syncFirst) out.file->Sync();
      return files.SyncDirectory(".");
    };
  };
  for (const PowerCutModel model : {PowerCutModel::strict, PowerCutModel::ordered}) {
    SCOPED_TRACE(ModelName(model));
    Work work;
    work.name = "hand-written";
    work.run = save(true);
    EXPECT_EQ(PowerCutFaults(work, model), std::vector<std::string>{});
    work.run = save(false);
    const std::vector<std::string> faults = PowerCutFaults(work, model);
    // Under strict the name waits for the directory's sync, which comes after the file's.
    if (model == PowerCutModel::strict) {
      EXPECT_EQ(faults, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_NE(faults[0].find("neither the old file nor the new one"), std::string::npos)
        << faults[0];
  }
}

// A version whose bytes a power cut took while its name stayed, as a file system that keeps a
// length before its data leaves it: never listed, and the next save takes it away and records
// the file as it finds it.
TEST(PowerCutHistoryTest, AVersionThatLostItsBytesIsNeverListed) {
  const DiskImage history = AfterRuns(WithFile(example, false),
                                      {{"--set", "trunkLevelHi=44"}, {"--set", "trunkLevelHi=45"}});
  std::set<std::string> held;
  for (const Version& version : HistoryOn(history, {}).versions) held.insert(version.bytes);
  ASSERT_EQ(held.size(), 3u);
  const std::string newest = JoinedPath(HistoryFolderOf(configFileName), "3");
  const std::string text = history.Bytes(newest).value_or("");
  const std::size_t body = text.find("\n\n") + 2;
  ASSERT_GT(text.size(), body + 20);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"its bytes zeros, its length kept",
       text.substr(0, body) + std::string(text.size() - body, '\0')},
      {"a byte of the file's changed", text.substr(0, body + 5) + "#" + text.substr(body + 6)},
      {"cut short", text.substr(0, body + 10)},
      {"its header cut", text.substr(0, body / 2)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiskImage disk = history;
    disk.nodes.at(*disk.NodeOf(newest)).bytes = c.bytes;
    const HistoryRead read = HistoryOn(disk, {});
    EXPECT_EQ(read.versions.size(), 2u);
    for (const Version& version : read.versions) {
      EXPECT_NE(version.number, 3u);
      EXPECT_EQ(held.count(version.bytes), 1u) << "version " << version.number;
    }
    ASSERT_EQ(read.passedOver.size(), 1u);
    EXPECT_NE(read.passedOver[0].find("/3: "), std::string::npos) << read.passedOver[0];
    Work work;
    work.before = disk;
    for (const std::string& fault : NextRunFaults(work, disk)) ADD_FAILURE() << fault;
  }
}

// The checker of the history: a version given its number before the save has made the file is
// found where writeback takes it to the disk before the file's rename; given it after, nothing is.
TEST(PowerCutCheckTest, FindsAVersionNumberedBeforeTheSave) {
  const std::string fresh = testing::SavedToday(testing::ExampleRecord());
  const auto save = [&](bool versionFirst) {
    return [=](FileSystem& files) {
      const auto version = [&] {
        std::unique_ptr<HeldDirectory> parent = Required(files.OpenHeldDirectory("."));
        ThrowIfFailed(parent->MakeDirectory(".QKT.CNF.history", 0700));
        std::unique_ptr<HeldDirectory> folder = Required(parent->OpenDirectory(".QKT.CNF.history"));
        Version made;
        made.number = 1;
        made.how = VersionKind::set;
        made.bytes = fresh;
        std::unique_ptr<OutputFile> out = Required(folder->CreateExclusive(".1.tmp", 0600));
        out->Write(VersionFileText(made));
        out->Close();
        ThrowIfFailed(folder->RenameNoReplace(".1.tmp", "1"));
      };
      if (versionFirst) version();
      Opened<OutputFile> out = files.CreateExclusive(".QKT.CNF.1.tmp", 0644);
      if (!out.file) return out.error;
      out.file->Write(fresh);
      out.file->Sync();
      if (const int error = files.Rename(".QKT.CNF.1.tmp", configFileName)) return error;
      if (const int error = files.SyncDirectory(".")) return error;
      if (!versionFirst) version();
      return 0;
    };
  };
  for (const PowerCutModel model :
       {PowerCutModel::strict, PowerCutModel::ordered, PowerCutModel::writtenBack}) {
    SCOPED_TRACE(ModelName(model));
    Work work;
    work.name = "hand-written";
    work.run = save(false);
    EXPECT_EQ(PowerCutFaults(work, model), std::vector<std::string>{});
    work.run = save(true);
    const std::vector<std::string> faults = PowerCutFaults(work, model);
    // Its bytes never synced, the version is on the disk before the file only by writeback.
    if (model != PowerCutModel::writtenBack) {
      EXPECT_EQ(faults, std::vector<std::string>{});
      continue;
    }
    ASSERT_FALSE(faults.empty());
    EXPECT_NE(faults[0].find("version 1 holds the save's file, which is not on the disk"),
              std::string::npos)
        << faults[0];
  }
}

// The models themselves, on a write in place that cuts the file before its sync: strict keeps
// the old file until the sync; ordered cuts the old bytes at once, which no load takes.
TEST(PowerCutModelTest, ACutReachesTheDiskBeforeTheBytesUnderOrdered) {
  DiskImage before;
  before.AddFile("f", "old and long");
  PowerCutFileSystem files(before);
  std::unique_ptr<OutputFile> out = files.OpenForWriting("f");
  out->Write("new");
  out->Truncate(3);
  out->Sync();
  const auto bytes = [&](PowerCutModel model) {
    std::vector<std::string> found;
    for (const DiskImage& image : CrashImages(before, files.steps, model)) {
      found.push_back(*image.Bytes("f"));
    }
    return found;
  };
  EXPECT_EQ(bytes(PowerCutModel::strict),
            (std::vector<std::string>{"old and long", "old and long", "old and long", "new"}));
  EXPECT_EQ(bytes(PowerCutModel::ordered),
            (std::vector<std::string>{"old and long", "old and long", "old", "new"}));
}

// Names under strict wait for their directory's sync; a rename over a file under ordered takes
// the new file's bytes with it.
TEST(PowerCutModelTest, NamesWaitForTheDirectorysSyncUnderStrict) {
  DiskImage before;
  before.AddFile("f", "old");
  PowerCutFileSystem files(before);
  Opened<OutputFile> out = files.CreateExclusive("t", 0644);
  out.file->Write("new");
  ASSERT_EQ(files.Rename("t", "f"), 0);
  ASSERT_EQ(files.SyncDirectory("."), 0);
  const auto seen = [&](PowerCutModel model) {
    std::vector<std::string> found;
    for (const DiskImage& image : CrashImages(before, files.steps, model)) {
      std::string names;
      for (const std::string& name : image.Names()) names += name + "=" + *image.Bytes(name) + " ";
      found.push_back(names);
    }
    return found;
  };
  // create, name, write, rename, sync directory
  EXPECT_EQ(seen(PowerCutModel::strict),
            (std::vector<std::string>{"f=old ", "f=old ", "f=old ", "f=old ", "f=old ", "f= "}));
  EXPECT_EQ(
      seen(PowerCutModel::ordered),
      (std::vector<std::string>{"f=old ", "f=old ", "f=old t= ", "f=old t= ", "f=new ", "f=new "}));
}

}  // namespace
}  // namespace vantorel
