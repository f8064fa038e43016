#include "config/save_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/failure.h"
#include "config/link_rule.h"
#include "config/rescue_file.h"
#include "storage/path_name.h"
#include "storage/temporary_file.h"
#include "storage/whole_read.h"

namespace vantorel {

namespace {

constexpr int createLocation = 2120;
constexpr int closeLocation = 2590;  // the sync, the close and the rename of the new file

// Errors by which a file system says that it keeps no second names for a file.
bool HasNoLinks(int error) {
  return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EMLINK;
}

// Errors by which a directory refuses this user a new entry or a rename.
bool IsRefusal(int error) {
  return error == EACCES || error == EPERM;
}

bool IsNoSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

bool SameFile(const FileStatus& one, const FileStatus& other) {
  return one.device == other.device && one.inode == other.inode;
}

// What a save replaces: the file that "QKT.CNF" stands for.
struct Target {
  std::string name;                           // "QKT.CNF" with its links followed
  std::optional<FileStatus> old;              // the old file, a regular file; none for a first
  std::optional<int> refusal;                 // why this user may not write the old file
  std::vector<ExtendedAttribute> attributes;  // the old file's
  std::optional<unsigned> flags;              // the old file's; none where none are kept
  // "QKTCNF.BAK" was a second name of the old file before this save: one of its links.
  bool backupIsSecondName = false;
  // The old file is in another directory than "QKT.CNF", where that directory's permissions
  // may keep it from users who may read the working directory.
  bool elsewhere = false;
  SaveFileResult found;  // what the save will have to tell of it
};

// Adds what one stage of a save has to tell to what the others have.
void Add(SaveFileResult& into, const SaveFileResult& from) {
  into.backupNameBlocked = into.backupNameBlocked || from.backupNameBlocked;
  if (from.backupError != 0) into.backupError = from.backupError;
  into.backupPrivate = into.backupPrivate || from.backupPrivate;
  into.oldFileVanished = into.oldFileVanished || from.oldFileVanished;
  into.writtenInPlace = into.writtenInPlace || from.writtenInPlace;
  if (from.otherNamesLeft != 0) into.otherNamesLeft = from.otherNamesLeft;
  for (const std::string& name : from.attributesNotKept) {
    std::vector<std::string>& names = into.attributesNotKept;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (from.attributeError != 0) into.attributeError = from.attributeError;
  into.flagsNotKept |= from.flagsNotKept;
  if (from.flagError != 0) into.flagError = from.flagError;
  if (from.ownerNotKept) into.ownerNotKept = from.ownerNotKept;
  if (from.groupNotKept) into.groupNotKept = from.groupNotKept;
  if (from.modeNotKept) into.modeNotKept = from.modeNotKept;
  if (from.directorySyncError != 0) into.directorySyncError = from.directorySyncError;
}

// The inode flags that a save carries from the old file to the new one (and to a backup copy),
// in the order in which lsattr shows them: those that the owner sets with chattr and a new file
// can take. Never immutable or append-only, which would forbid the new file's own writing,
// renaming and removal (a file that has them cannot be replaced anyway); nor those that the
// system keeps for itself (extents, inline data, encryption, verity, huge files, an index, DAX)
// or gives only directories (casefolding, dirsync, top of a hierarchy).
struct KeptFlag {
  unsigned flag;
  char letter;
};
constexpr KeptFlag keptFlags[] = {
    {secureDeletionFlag, 's'}, {undeletableFlag, 'u'},  {synchronousFlag, 'S'},
    {noDumpFlag, 'd'},         {noAccessTimeFlag, 'A'}, {compressFlag, 'c'},
    {journalDataFlag, 'j'},    {noTailMergeFlag, 't'},  {noCopyOnWriteFlag, 'C'},
    {projectInheritFlag, 'P'}, {noCompressFlag, 'm'},
};

constexpr unsigned KeptFlags() {
  unsigned all = 0;
  for (const KeptFlag& kept : keptFlags) all |= kept.flag;
  return all;
}

// Errors by which a file system says that it keeps no inode flags.
bool HasNoFlags(int error) {
  return error == ENOTTY || error == ENOTSUP || error == EOPNOTSUPP || error == EINVAL;
}

// The whole file in one write. A disk short of space may refuse a write that it could take in
// part (a page it cannot fill whole), so the rest then goes a line at a time. A failure carries
// the location of the line that holds the first byte not written, and `name`, the file that the
// bytes are for.
std::optional<Failure> WriteWhole(OutputFile& out, const ConfigText& text,
                                  const std::string& name) {
  const std::optional<FileError> whole = FileErrorOf([&] { out.Write(text.bytes); });
  if (!whole) return std::nullopt;
  std::size_t done = whole->written;
  if (!IsNoSpace(whole->error)) {
    return FailureOfErrno(whole->error, text.LocationOfByte(done), name);
  }
  for (const ConfigText::Line& line : text.lines) {
    if (line.end <= done) continue;
    const std::optional<FileError> failed =
        FileErrorOf([&] { out.Write(std::string_view(text.bytes).substr(done, line.end - done)); });
    if (failed) return FailureOfErrno(failed->error, line.location, name);
    done = line.end;
  }
  return std::nullopt;
}

// The old file's inode flags on the new file, which is still empty: no-copy-on-write takes
// only on a file without content. Flags that the new file took from its directory and the old
// file lacks are cleared. Where the new file refuses them all at once, each is tried alone, so
// that one it may not take (data journalling without the privilege) costs no other; each flag
// of the old file that it still lacks is noted in `result`.
void KeepInodeFlags(OutputFile& out, unsigned old, SaveFileResult& result) {
  if (out.SetInodeFlags(old, KeptFlags()) == 0) return;
  for (const KeptFlag& kept : keptFlags) {
    const int error = out.SetInodeFlags(old, kept.flag);
    if (error == 0 || (old & kept.flag) == 0) continue;
    result.flagsNotKept |= kept.flag;
    result.flagError = error;
  }
}

// The old file's owner, group and permission bits that the new file lacks, each with the error of
// the call that was to give it: told by what the new file has where the system tells it (a file
// system that keeps none of its own gives the old file and the new one the same), by the calls
// that were refused otherwise.
void NoteWhatDiffers(const std::optional<FileStatus>& now, const FileStatus& old, int ownerError,
                     int groupError, int modeError, SaveFileResult& result) {
  const auto note = [](std::optional<SaveFileResult::NotKept>& into, bool lacks, unsigned value,
                       int error) {
    if (lacks) into = SaveFileResult::NotKept{value, error};
  };
  note(result.ownerNotKept, now ? now->owner != old.owner : ownerError != 0, old.owner, ownerError);
  note(result.groupNotKept, now ? now->group != old.group : groupError != 0, old.group, groupError);
  note(result.modeNotKept, now ? now->permissionBits != old.permissionBits : modeError != 0,
       old.permissionBits, modeError);
}

// The old file's owner and group where the system allows, its group alone where the user is a
// member of it, otherwise the user's own; its extended attributes (ACLs and security labels
// among them) and its inode flags; and the old permission bits, set last because a change of
// owner or of an ACL may clear the set-id bits. What the new file then lacks of the old one is
// noted in `result`: each attribute that it could not be given and does not have, each flag, and
// the owner, group and bits where they differ. A file system that keeps no modes, owners or
// attributes of its own refuses them, and the save goes on with what it gives every file; the
// error number where the bits are refused otherwise, 0 where the save may go on.
int KeepWhatTheFileWas(OutputFile& out, const Target& target, SaveFileResult& result) {
  const FileStatus& old = *target.old;
  const int ownerError = out.ChangeOwner(old.owner, old.group);
  // Else the user's own group.
  const int groupError = ownerError == 0 ? 0 : out.ChangeOwner(std::nullopt, old.group);
  for (const ExtendedAttribute& attribute : target.attributes) {
    const int error = out.SetExtendedAttribute(attribute);
    if (error == 0 || out.ExtendedAttributeValue(attribute.name) == attribute.value) continue;
    std::vector<std::string>& names = result.attributesNotKept;
    if (std::find(names.begin(), names.end(), attribute.name) == names.end()) {
      names.push_back(attribute.name);
    }
    result.attributeError = error;
  }
  if (target.flags) KeepInodeFlags(out, *target.flags, result);
  const int modeError = out.SetPermissionBits(old.permissionBits);
  if (modeError != 0 && !IsNotKeptByFileSystem(modeError)) return modeError;
  NoteWhatDiffers(out.Status(), old, ownerError, groupError, modeError, result);
  return 0;
}

// Whether "QKTCNF.BAK" names the old file itself, as a second name (`hardOnly`) or, its links
// followed, by any way: a link that this save made, or one that a save left which ended after
// making it. Written over in place, such a backup would be overwritten with it.
bool BackupSharesOldFile(FileSystem& files, const Target& target, bool hardOnly) {
  if (!target.old) return false;
  const std::optional<FileStatus> status = files.Status(backupFileName).status;
  if (!status) return false;
  if (status->kind == FileKind::regular) return SameFile(*status, *target.old);
  if (hardOnly || status->kind != FileKind::symbolicLink) return false;
  const ResolvedName resolved = FollowLinks(files, backupFileName);
  return resolved.error == 0 && resolved.status && SameFile(*resolved.status, *target.old);
}

// ---- Stage 1: the target ----

// What has become of the file `name` since the run loaded it, where the run tells what it
// `loaded`; a file that someone else has changed fails the save (51 at 2120) before anything of
// it is replaced or written, as does one that cannot be read (at 2120, the failure's path
// `unreadName`). Asked once the target is known, and again after every slow step, at the last
// moment before the old file is replaced or written over: a change made while the new file was
// written and synced is not overwritten.
Result<SinceLoaded> SinceTheLoad(FileSystem& files, const std::string& name,
                                 const std::optional<LoadedFile>& loaded,
                                 const std::string& unreadName) {
  if (!loaded) return SinceLoaded::same;
  const ComparedWithLoad compared = CompareWithLoaded(files, name, *loaded);
  if (compared.error != 0) return FailureOfErrno(compared.error, createLocation, unreadName);
  if (compared.since == SinceLoaded::changed) {
    return Failure{FailureCode::fileError, createLocation, 0, name};
  }
  return compared.since;
}

// Whether the directory of `name` is another than the working directory (or it cannot be told).
bool IsElsewhere(FileSystem& files, const std::string& name) {
  const std::string directory = DirectoryOf(name);
  if (directory == ".") return false;
  const std::optional<FileStatus> there = files.Status(directory).status;
  const std::optional<FileStatus> here = files.Status(".").status;
  return !there || !here || !SameFile(*there, *here);
}

// The file that "QKT.CNF" stands for, its links followed where the link rule lets a save follow
// them (config/link_rule.h): a link that it does not is refused (75 at 2120), named by the
// failure. Nothing but a regular file is ever replaced or written; one that is no longer what the
// run loaded is left to whoever changed it. Whether this user may write the old file is told, not
// failed: a write-protected file may still become the backup.
Result<Target> ResolveTarget(FileSystem& files, const std::optional<LoadedFile>& loaded) {
  WayToWrite way = FollowLinksToWrite(files, configFileName, OperatorId());
  ResolvedName& resolved = way.resolved;
  if (resolved.error != 0) return FailureOfErrno(resolved.error, createLocation, configFileName);
  if (way.refused) {
    return Failure{FailureCode::pathFileAccessError, createLocation, 0, way.refused->link};
  }
  // A file there that cannot be read is told by the name the save was asked to write.
  const Result<SinceLoaded> since = SinceTheLoad(files, resolved.name, loaded, configFileName);
  if (since.Failed()) return since.failure();
  Target target;
  target.name = std::move(resolved.name);
  target.old = resolved.status;
  SaveFileResult& result = target.found;
  if (since.value() == SinceLoaded::removed) result.oldFileVanished = true;
  if (target.old && target.old->kind != FileKind::regular) {
    return FailureOfErrno(EPERM, createLocation, target.name);
  }
  if (!target.old) return target;
  target.elsewhere = IsElsewhere(files, target.name);
  target.backupIsSecondName = target.old->links > 1 && BackupSharesOldFile(files, target, true);
  if (const int error = files.CheckWritable(target.name)) target.refusal = error;
  // None can be kept where they cannot be read.
  AttributesRead attributes = files.ExtendedAttributes(target.name);
  if (attributes.error == 0) target.attributes = std::move(attributes.attributes);
  result.attributeError = attributes.error;
  if (const InodeFlagsRead flags = files.InodeFlags(target.name); flags.error == 0) {
    target.flags = flags.flags;
  } else if (!HasNoFlags(flags.error)) {
    result.flagError = flags.error;
  }
  return target;
}

// ---- Stage 2: the first backup ----

enum class Backup { none, linked, copied };

// What stands under the backup name, the name itself; nothing where nothing does or it cannot
// be told.
std::optional<FileStatus> StatusOfBackup(FileSystem& files) {
  return files.Status(backupFileName).status;
}

struct BackupMade {
  Backup backup = Backup::none;
  std::optional<FileStatus> file;  // what stands under the backup name once it is made
  int error = 0;                   // why none was made
  SaveFileResult told;             // what a copy could not be given, why none was kept
};

// A backup of an old file in another directory is this user's own and only this user's to read:
// what that directory kept from others is not laid open in this one.
constexpr unsigned privateBackupBits = 0600;

// A copy of the old file made whole and only then given the backup name: a name that nothing
// holds, or (`replace`) one that holds a second name of the old file itself. Gives 0, or the
// error number of the step that failed, and then no copy has the name. The copy has what the old
// file was, or, of an old file elsewhere, only its bytes, as a file of this user's alone.
int CopyToBackup(FileSystem& files, const Target& target, SaveFileResult& result,
                 TemporaryFile::Replace replace = TemporaryFile::Replace::never) {
  const Opened<InputFile> in = files.OpenForReading(target.name);
  if (!in.file) return in.error;
  Opened<TemporaryFile> copy = TemporaryFile::Create(
      files, backupFileName, target.elsewhere ? privateBackupBits : target.old->permissionBits);
  if (!copy.file) return copy.error;
  if (!target.elsewhere) {
    if (const int error = KeepWhatTheFileWas(copy.file->file(), target, result)) return error;
  }
  // A read of the old file or a write of the copy that fails ends the copy.
  const std::optional<FileError> failed = FileErrorOf([&] {
    char buffer[8192];
    while (std::size_t n = in.file->Read(buffer, sizeof buffer)) {
      copy.file->file().Write({buffer, n});
    }
  });
  if (failed) return failed->error;
  const TemporaryFile::Committed committed = copy.file->Commit(replace);
  if (committed.failed) return committed.failed->error;
  result.directorySyncError = committed.unsynced;
  result.backupPrivate = target.elsewhere;
  return 0;
}

// The old file kept under the backup name: a second name where it may be one, a copy otherwise.
// A backup that cannot be made is no reason not to save.
BackupMade KeepBackup(FileSystem& files, const Target& target, bool mayLink) {
  if (mayLink) {
    const int error = files.Link(target.name, backupFileName);
    if (error == 0) {
      // The new file's rename syncs only its own directory: a backup name in another one is made
      // durable before the old file is replaced, so that no power cut keeps the one without the
      // other.
      if (DirectoryOf(target.name) != DirectoryOf(backupFileName)) {
        (void)files.SyncDirectory(DirectoryOf(backupFileName));
      }
      return {Backup::linked, StatusOfBackup(files), 0, {}};
    }
    if (!HasNoLinks(error)) return {Backup::none, std::nullopt, error, {}};
  }
  SaveFileResult told;
  if (const int error = CopyToBackup(files, target, told)) {
    return {Backup::none, std::nullopt, error, told};
  }
  return {Backup::copied, StatusOfBackup(files), 0, told};
}

enum class BackupName { free, taken, blocked };

BackupName InspectBackupName(FileSystem& files) {
  const NameStatus backup = files.Status(backupFileName);
  if (backup.error != 0) return BackupName::taken;  // nothing known: leave the name alone
  if (!backup.status) return BackupName::free;
  if (backup.status->kind == FileKind::regular) return BackupName::taken;
  if (backup.status->kind != FileKind::symbolicLink) return BackupName::blocked;
  const ResolvedName target = FollowLinks(files, backupFileName);
  if (target.status && target.status->kind == FileKind::regular) return BackupName::taken;
  return BackupName::blocked;
}

// In a directory with the sticky bit a rename over another user's file may be refused, and the
// old file would then be written in place: its backup must not share it.
bool MayBeSticky(FileSystem& files, const std::string& directory) {
  const std::optional<FileStatus> status = files.Status(directory).status;
  return !status || status->kind != FileKind::directory || (status->permissionBits & 01000) != 0;
}

// The first save keeps the old file under a backup name that nothing holds yet, as a file of
// its own where the old one could be written over in place. A write-protected old file is not
// written behind its owner's back: it may only become the backup, and the new file is then a
// file of this user; without a backup that save fails.
Result<BackupMade> KeepFirstBackup(FileSystem& files, const Target& target) {
  const BackupName name = InspectBackupName(files);
  BackupMade made;
  if (name == BackupName::free && target.old) {
    // A second name in this directory would lay an old file elsewhere open to whoever may read
    // this one.
    const bool mayLink = target.old->links == 1 && !target.elsewhere &&
                         !MayBeSticky(files, DirectoryOf(target.name));
    made = KeepBackup(files, target, mayLink);
    made.told.backupError = made.error;
  }
  made.told.backupNameBlocked = name == BackupName::blocked;
  if (target.refusal && made.backup == Backup::none) {
    Failure refused = FailureOfErrno(*target.refusal, createLocation, target.name);
    refused.backupError = made.error;
    return refused;
  }
  return made;
}

// A save that made the backup and then fails before the old file is replaced or written takes
// the backup's name away again: there was none before it, and a second name of the old file left
// behind would share it with every later write in place. A name that no longer stands for what
// this save made is left alone.
void WithdrawBackup(FileSystem& files, const BackupMade& made) {
  if (made.backup == Backup::none || !made.file) return;
  const std::optional<FileStatus> now = StatusOfBackup(files);
  if (!now || !SameFile(*now, *made.file)) return;
  (void)files.Remove(backupFileName);  // a name that stays is left as it is
}

// The backup that a save made, withdrawn (WithdrawBackup) on every way out of the save unless the
// save has kept it: once the new file has the name, or once the old file is opened to be written
// over in place (where that write fails, the backup keeps the old content that the file may not
// wholly get back).
class BackupGuard {
 public:
  BackupGuard(FileSystem& files, BackupMade made) : files_(files), made_(std::move(made)) {}
  ~BackupGuard() {
    if (!kept_) WithdrawBackup(files_, made_);
  }
  BackupGuard(const BackupGuard&) = delete;
  BackupGuard& operator=(const BackupGuard&) = delete;

  const BackupMade& made() const { return made_; }
  // What stands under the backup name now, as the save has changed it.
  void Hold(BackupMade made) { made_ = std::move(made); }
  void Keep() { kept_ = true; }

 private:
  FileSystem& files_;
  BackupMade made_;
  bool kept_ = false;
};

// ---- Stage 3: the replacement by rename ----

// How a replacement by rename that did not fail ended.
enum class Replacement {
  renamed,       // the new file has the name
  writeInPlace,  // the directory refused the new file or its name, and the old file may be written
};

struct Replaced {
  Replacement way;
  // Once renamed: what the new file could not be given of the old one, the old file's other names.
  SaveFileResult told;
};

// The new content, made whole beside the old file with what the old file was, then renamed over
// it, once more compared with what the run loaded at the last moment. Gives, once the new file
// has the name, what it could not be given of the old file and the old file's other names; the
// write in place where the directory refuses the new file or its name and the old file may be
// written (the old file written in place keeps all that it was).
Result<Replaced> ReplaceByRename(FileSystem& files, const Target& target, const ConfigText& text,
                                 const std::optional<LoadedFile>& loaded) {
  const Replaced inPlace{Replacement::writeInPlace, {}};
  const bool keepsOld = target.old && !target.refusal;
  Opened<TemporaryFile> made = TemporaryFile::Create(
      files, target.name, keepsOld ? std::optional(target.old->permissionBits) : std::nullopt);
  // Only the directory's refusal of the new file leaves the way of writing in place: a file that
  // cannot be given what the old one was would fail there too.
  if (!made.file && keepsOld && IsRefusal(made.error)) return inPlace;
  if (!made.file) return FailureOfErrno(made.error, createLocation, target.name);
  TemporaryFile& replacement = *made.file;
  Replaced replaced{Replacement::renamed, {}};
  if (keepsOld) {
    if (const int error = KeepWhatTheFileWas(replacement.file(), target, replaced.told)) {
      return FailureOfErrno(error, createLocation, target.name);
    }
  }
  if (std::optional<Failure> failed = WriteWhole(replacement.file(), text, target.name)) {
    return *failed;
  }
  // The same for the naming and the rename; a file that cannot be synced or closed would fail
  // in place too.
  const auto ended = [&](const TemporaryFile::StepFailed& failed) -> Result<Replaced> {
    if (keepsOld && failed.step == TemporaryFile::Step::directory && IsRefusal(failed.error)) {
      return inPlace;
    }
    return FailureOfErrno(failed.error, closeLocation, target.name);
  };
  if (const std::optional<TemporaryFile::StepFailed> failed = replacement.Seal()) {
    return ended(*failed);
  }
  if (Result<SinceLoaded> since = SinceTheLoad(files, target.name, loaded, target.name);
      since.Failed()) {
    return since.failure();
  }
  const TemporaryFile::Committed committed = replacement.Commit(TemporaryFile::Replace::existing);
  if (const std::optional<TemporaryFile::StepFailed>& failed = committed.failed) {
    return ended(*failed);
  }
  replaced.told.directorySyncError = committed.unsynced;
  // A backup that is a second name of the old file is no other name that the operator is to
  // be told of: keeping the old content is what it is for.
  if (target.old && target.old->links > 1) {
    replaced.told.otherNamesLeft = target.old->links - 1 - (target.backupIsSecondName ? 1 : 0);
  }
  return replaced;
}

// ---- Stage 4: the write in place ----

// The bytes of `name`, or nothing when they cannot be read.
std::optional<std::string> ReadWhole(FileSystem& files, const std::string& name) {
  const Opened<InputFile> in = files.OpenForReading(name);
  if (!in.file) return std::nullopt;
  ReadBytes read = ReadWhole(*in.file, std::string().max_size());
  if (!read.Whole()) return std::nullopt;
  return std::move(read.bytes);
}

// Cuts the file written over in place to the `size` bytes just written, and makes it durable.
// The bytes are synced first: a cut is metadata, which a journaling file system (ext4 with
// data=ordered) writes at its next commit, while bytes written over old ones reach the disk only
// when synced. A power cut between the two would leave the old bytes cut to the new length, a
// file that no longer loads. Synced first, every power cut leaves the old bytes, the new ones, or
// the new ones followed by the old tail, which is never read.
void CutDurably(OutputFile& out, std::size_t size) {
  out.Sync();
  out.Truncate(size);
  out.Sync();
}

// Puts `bytes` back as the whole of `name`, as far as the file lets it: a write that goes
// through in part is followed by one for the rest, until one makes no progress.
void PutBack(FileSystem& files, const std::string& name, const std::string& bytes) {
  (void)FileErrorOf([&] {
    auto out = files.OpenForWriting(name);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const std::optional<FileError> failed =
          FileErrorOf([&] { out->Write(std::string_view(bytes).substr(done)); });
      if (failed && failed->written == 0) return;
      done = failed ? done + failed->written : bytes.size();
    }
    CutDurably(*out, bytes.size());
    out->Close();
  });
}

// Before the old file is written over in place, no backup may share it: a second name of it, this
// save's or one that a save left which ended after making it, gives way to a copy made whole
// and renamed over that name. Where no copy can be made, the save is refused (75 at 2120) and
// nothing is written, unless the name is this save's own, which is then taken away again: the
// save goes on without a backup, as one whose backup cannot be made does. Gives what stands
// under the backup name now.
Result<BackupMade> UnshareBackup(FileSystem& files, const Target& target, const BackupMade& made) {
  if (!BackupSharesOldFile(files, target, false)) return made;
  const bool ours = made.backup == Backup::linked;
  SaveFileResult told = made.told;
  const int error = CopyToBackup(files, target, told, TemporaryFile::Replace::existing);
  if (error == 0) {
    // A copy in place of this save's own link is this save's; one in place of a link left before
    // it stands for the backup that was there.
    if (!ours) return BackupMade{Backup::none, std::nullopt, 0, told};
    return BackupMade{Backup::copied, StatusOfBackup(files), 0, told};
  }
  if (!ours || files.Remove(backupFileName) != 0) {
    return Failure{FailureCode::pathFileAccessError, createLocation, 0, backupFileName};
  }
  told.backupError = error;
  return BackupMade{Backup::none, std::nullopt, error, told};
}

// The old file opened to be written over in place, or the save's failure (at 2120).
Result<std::unique_ptr<OutputFile>> OpenedInPlace(FileSystem& files, const Target& target) {
  std::unique_ptr<OutputFile> out;
  const std::optional<FileError> failed =
      FileErrorOf([&] { out = files.OpenForWriting(target.name); });
  if (failed) return FailureOfErrno(failed->error, createLocation, target.name);
  return out;
}

// The way of a directory that refuses new names but lets the file be written: the whole content
// over the old, synced, then the file cut to its length. Where a step fails once the old content
// has begun to be overwritten, the old content is put back as far as the file allows before the
// failure is given.
std::optional<Failure> WriteInPlace(FileSystem& files, const Target& target,
                                    std::unique_ptr<OutputFile> out, const ConfigText& text) {
  const std::optional<std::string> oldBytes = ReadWhole(files, target.name);
  std::optional<Failure> failure = WriteWhole(*out, text, target.name);
  if (!failure) {
    const std::optional<FileError> failed = FileErrorOf([&] {
      CutDurably(*out, text.bytes.size());
      out->Close();
    });
    if (!failed) return std::nullopt;
    failure = FailureOfErrno(failed->error, closeLocation, target.name);
  }
  out.reset();
  if (oldBytes) PutBack(files, target.name, *oldBytes);
  return failure;
}

// ---- The save ----

// The four stages, each giving its result or the failure that ends the save.
Result<SaveFileResult> RunStages(FileSystem& files, const SystemConfig& config,
                                 const std::optional<LoadedFile>& loaded,
                                 const std::function<void(const SaveTarget&)>& resolved) {
  const ConfigText text = ConfigFileLines(config);
  const Result<Target> resolvedTarget = ResolveTarget(files, loaded);
  if (resolvedTarget.Failed()) return resolvedTarget.failure();
  const Target& target = resolvedTarget.value();
  if (resolved) resolved(SaveTarget{target.name, target.old, text.bytes});
  Result<BackupMade> first = KeepFirstBackup(files, target);
  if (first.Failed()) return first.failure();
  // Withdrawn as this function is left: after the stage that failed has ended (its new file
  // gone), before the failure leaves the save.
  BackupGuard backup(files, std::move(first.value()));
  const auto failed = [&](Failure failure) {
    failure.backupError = backup.made().error;
    return failure;
  };
  SaveFileResult result = target.found;
  const Result<Replaced> replaced = ReplaceByRename(files, target, text, loaded);
  if (replaced.Failed()) return failed(replaced.failure());
  if (replaced.value().way == Replacement::renamed) {
    backup.Keep();
    Add(result, backup.made().told);
    Add(result, replaced.value().told);
    return result;
  }
  Result<BackupMade> unshared = UnshareBackup(files, target, backup.made());
  if (unshared.Failed()) return failed(unshared.failure());
  backup.Hold(std::move(unshared.value()));
  if (Result<SinceLoaded> since = SinceTheLoad(files, target.name, loaded, target.name);
      since.Failed()) {
    return failed(since.failure());
  }
  Result<std::unique_ptr<OutputFile>> out = OpenedInPlace(files, target);
  if (out.Failed()) return failed(out.failure());
  backup.Keep();
  if (std::optional<Failure> failure = WriteInPlace(files, target, std::move(out.value()), text)) {
    return failed(*failure);
  }
  Add(result, backup.made().told);
  result.writtenInPlace = true;
  return result;
}

// Removes the temporaries of `destinations` among the `names` of `directory`. Under the lock a
// temporary is one that a run which ended left, whoever has the number in its name now.
void RemoveStaleAmong(FileSystem& files, const std::string& directory,
                      const std::vector<std::string>& names,
                      const std::vector<std::string>& destinations) {
  for (const std::string& name : names) {
    bool temporary = false;
    for (const std::string& destination : destinations) {
      temporary = temporary || IsTemporaryName(name, destination);
    }
    if (!temporary) continue;
    const std::string path = JoinedPath(directory, name);
    const std::optional<FileStatus> status = files.Status(path).status;
    if (!status || status->kind != FileKind::regular) continue;
    (void)files.Remove(path);
  }
}

}  // namespace

std::string StampLine(const Date& date, const std::string& systemFile) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return MendedText("Conf. on " + std::string(text) + " for " + MendedText(systemFile));
}

SaveFileResult SaveConfigFile(FileSystem& files, const SystemConfig& config,
                              const std::optional<LoadedFile>& loaded,
                              const std::function<void(const SaveTarget&)>& resolved) {
  Result<SaveFileResult> saved = RunStages(files, config, loaded, resolved);
  if (saved.Failed()) throw saved.failure();
  return std::move(saved.value());
}

bool BackupNameTaken(FileSystem& files) {
  const NameStatus backup = files.Status(backupFileName);
  return backup.error != 0 || backup.status.has_value();
}

std::vector<std::string> SaveFileNotes(const SaveFileResult& result) {
  const std::string noBackup = "no backup was kept: ";
  const std::string backupName = "'" + std::string(backupFileName) + "'";
  const std::string configName = "'" + std::string(configFileName) + "'";
  std::vector<std::string> lines;
  if (result.backupNameBlocked) lines.push_back(noBackup + backupName + " is not a regular file");
  if (result.backupError != 0) {
    lines.push_back(noBackup + "it could not be made: " + std::strerror(result.backupError));
  }
  if (result.backupPrivate) {
    lines.push_back(backupName + " is a copy that only its owner may read: " + configName +
                    " leads into another directory, whose permissions it does not share");
  }
  if (result.oldFileVanished) {
    lines.push_back(noBackup + configName + " was removed by someone else since it was loaded");
  }
  if (result.otherNamesLeft != 0) {
    const bool one = result.otherNamesLeft == 1;
    lines.push_back(configName + " had " + std::to_string(result.otherNamesLeft) +
                    (one ? " other name (a hard link), which still names"
                         : " other names (hard links), which still name") +
                    " the old content");
  }
  // What the new file lacks of the old one, by name where the names are known, and why where a
  // call was refused.
  const auto lacks = [&](std::string which, const std::vector<std::string>& names, int error) {
    for (std::size_t i = 0; i < names.size(); ++i) which += (i == 0 ? " " : ", ") + names[i];
    lines.push_back("the new " + configName + " lacks " + which +
                    (error != 0 ? ": " + std::string(std::strerror(error)) : ""));
  };
  if (result.ownerNotKept) {
    lacks("the old file's owner", {std::to_string(result.ownerNotKept->value)},
          result.ownerNotKept->error);
  }
  if (result.groupNotKept) {
    lacks("the old file's group", {std::to_string(result.groupNotKept->value)},
          result.groupNotKept->error);
  }
  if (result.modeNotKept) {
    char bits[8];
    std::snprintf(bits, sizeof bits, "%04o", result.modeNotKept->value & 07777);
    lacks("the old file's permission bits", {bits}, result.modeNotKept->error);
  }
  if (result.attributeError != 0) {
    lacks("the old file's extended attributes", result.attributesNotKept, result.attributeError);
  }
  if (result.flagError != 0) {
    std::vector<std::string> letters;
    for (const KeptFlag& kept : keptFlags) {
      if ((result.flagsNotKept & kept.flag) != 0) letters.emplace_back(1, kept.letter);
    }
    lacks("the old file's inode flags", letters, result.flagError);
  }
  if (result.directorySyncError != 0) {
    lines.push_back("the change is made, but not known to be on disk: the directory of " +
                    configName + " failed to sync: " + std::strerror(result.directorySyncError));
  }
  if (!result.historyNotKept.empty()) {
    lines.push_back("the history of saves was not kept: " + result.historyNotKept);
  }
  return lines;
}

void RemoveStaleTemporaries(FileSystem& files, const DirectoryLock& lock,
                            const std::vector<std::string>& here) {
  if (lock.Holds(".")) {
    RemoveStaleAmong(files, ".", here, {configFileName, backupFileName, rescueFileName});
  }
  // Nothing is removed where a save would not follow the links.
  const WayToWrite way =
      lock.Resolved() ? FollowLinksToWrite(files, configFileName, OperatorId(), *lock.Resolved())
                      : FollowLinksToWrite(files, configFileName, OperatorId());
  const ResolvedName& target = way.resolved;
  if (target.error != 0 || way.refused) return;
  const std::string directory = DirectoryOf(target.name);
  const std::string base = BaseNameOf(target.name);
  if (!lock.Holds(directory)) return;
  if (directory != "." || (base != configFileName && base != backupFileName)) {
    RemoveStaleAmong(files, directory, files.ListDirectory(directory).names, {base});
  }
}

}  // namespace vantorel
