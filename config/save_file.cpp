#include "config/save_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/temporary_file.h"

namespace vantorel {

namespace {

constexpr int createLocation = 2120;
constexpr int closeLocation = 2590;  // the sync, the close and the rename of the new file
constexpr int maxLinkHops = 40;      // as many as the system itself follows

Failure FailureAt(int error, int location) {
  return {FailureCodeFromErrno(error), location};
}

// Errors by which a file system says that it keeps no second names for a file.
bool HasNoLinks(int error) {
  return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EMLINK;
}

// Errors by which a directory refuses this user a new entry or a rename.
bool IsRefusal(int error) {
  return error == EACCES || error == EPERM;
}

std::string Joined(const std::string& directory, const std::string& name) {
  if (directory == ".") return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

// A name with its symbolic links followed to the end, and what stands there (nothing when the
// last link points to no file).
struct Resolved {
  std::string name;
  std::optional<FileStatus> status;
};

Resolved FollowLinks(FileSystem& files, std::string name) {
  for (int hop = 0;; ++hop) {
    std::optional<FileStatus> status = files.Status(name);
    if (!status || status->kind != FileKind::symbolicLink) return {name, status};
    if (hop == maxLinkHops) throw FileError{ELOOP};
    std::string target = files.ReadLink(name);
    if (target.empty()) throw FileError{ENOENT};
    name = target.front() == '/' ? target : Joined(DirectoryOf(name), target);
  }
}

// The location of the line that holds byte `offset` of the file: where the writer would have
// failed had the file ended there.
int LocationOfByte(const SystemConfig& config, std::size_t offset) {
  class Counter final : public OutputFile {
   public:
    explicit Counter(std::size_t limit) : limit_(limit) {}
    void Write(std::string_view bytes) override {
      if (bytes.size() > limit_ - count_) throw FileError{EIO};
      count_ += bytes.size();
    }
    void Sync() override {}
    void Close() override {}

   private:
    std::size_t limit_;
    std::size_t count_ = 0;
  };
  Counter counter(offset);
  try {
    WriteConfigFile(config, counter);
  } catch (const Failure& failure) {
    return failure.location;
  }
  return closeLocation;
}

bool IsNoSpace(int error) {
  return error == ENOSPC || error == EDQUOT;
}

// The whole file in one write. A disk short of space may refuse a write that it could take in
// part (a page it cannot fill whole), so the rest then goes a line at a time, and the failure
// carries the location of the line that holds the first byte not written.
void WriteWhole(OutputFile& out, const std::string& bytes, const SystemConfig& config) {
  std::size_t done = 0;
  try {
    out.Write(bytes);
    return;
  } catch (const FileError& error) {
    done = error.written;
    if (!IsNoSpace(error.error)) {
      throw Failure{FailureCodeFromErrno(error.error), LocationOfByte(config, done)};
    }
  }
  while (done < bytes.size()) {
    std::size_t end = bytes.find('\n', done);
    end = end == std::string::npos ? bytes.size() : end + 1;
    try {
      out.Write(std::string_view(bytes).substr(done, end - done));
    } catch (const FileError& error) {
      throw Failure{FailureCodeFromErrno(error.error),
                    LocationOfByte(config, done + error.written)};
    }
    done = end;
  }
}

// The old file's owner and group where the system allows, its group alone where the user is a
// member of it, otherwise the user's own; and the old permission bits, set after the owner
// because a change of owner may clear the set-id bits.
void KeepOwnerAndMode(OutputFile& out, const FileStatus& old) {
  try {
    out.ChangeOwner(old.owner, old.group);
  } catch (const FileError&) {
    try {
      out.ChangeOwner(std::nullopt, old.group);
    } catch (const FileError&) {
    }
  }
  out.SetPermissionBits(old.permissionBits);
}

enum class Backup { none, linked, copied };

// A copy of `source` made whole and only then given the backup name, which it never replaces.
Backup CopyToBackup(FileSystem& files, const std::string& source, const FileStatus& old) {
  auto in = files.OpenForReading(source);
  TemporaryFile copy(files, backupFileName, old.permissionBits);
  KeepOwnerAndMode(copy.file(), old);
  char buffer[8192];
  while (std::size_t n = in->Read(buffer, sizeof buffer)) copy.file().Write({buffer, n});
  copy.Commit(TemporaryFile::Replace::never);
  return Backup::copied;
}

// The old file kept under the backup name: a second name where it may be one, a copy otherwise.
// A backup that cannot be made is no reason not to save.
Backup KeepBackup(FileSystem& files, const std::string& source, const FileStatus& old,
                  bool mayLink) {
  if (mayLink) {
    try {
      files.Link(source, backupFileName);
      return Backup::linked;
    } catch (const FileError& error) {
      if (!HasNoLinks(error.error)) return Backup::none;
    }
  }
  try {
    return CopyToBackup(files, source, old);
  } catch (const FileError&) {
    return Backup::none;
  }
}

enum class BackupName { free, taken, blocked };

BackupName InspectBackupName(FileSystem& files) {
  try {
    std::optional<FileStatus> status = files.Status(backupFileName);
    if (!status) return BackupName::free;
    if (status->kind == FileKind::regular) return BackupName::taken;
    if (status->kind != FileKind::symbolicLink) return BackupName::blocked;
  } catch (const FileError&) {
    return BackupName::taken;  // nothing known: leave the name alone
  }
  try {
    Resolved target = FollowLinks(files, backupFileName);
    if (target.status && target.status->kind == FileKind::regular) return BackupName::taken;
  } catch (const FileError&) {
  }
  return BackupName::blocked;
}

// In a directory with the sticky bit a rename over another user's file may be refused, and the
// old file would then be written in place: its backup must not share it.
bool MayBeSticky(FileSystem& files, const std::string& directory) {
  try {
    std::optional<FileStatus> status = files.Status(directory);
    return !status || status->kind != FileKind::directory || (status->permissionBits & 01000) != 0;
  } catch (const FileError&) {
    return true;
  }
}

// The bytes of `name`, or nothing when they cannot be read.
std::optional<std::string> ReadWhole(FileSystem& files, const std::string& name) {
  try {
    auto in = files.OpenForReading(name);
    std::string bytes;
    char buffer[8192];
    while (std::size_t n = in->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
    return bytes;
  } catch (const FileError&) {
    return std::nullopt;
  }
}

// Puts `bytes` back as the whole of `name`, as far as the file lets it: a write that goes
// through in part is followed by one for the rest, until one makes no progress.
void PutBack(FileSystem& files, const std::string& name, const std::string& bytes) {
  try {
    auto out = files.OpenForWriting(name);
    std::size_t done = 0;
    while (done < bytes.size()) {
      try {
        out->Write(std::string_view(bytes).substr(done));
        done = bytes.size();
      } catch (const FileError& error) {
        if (error.written == 0) return;
        done += error.written;
      }
    }
    out->Truncate(bytes.size());
    out->Sync();
    out->Close();
  } catch (const FileError&) {
  }
}

// The plain way: the whole content over the old, then the file cut to its length. Where a step
// fails once the old content has begun to be overwritten, the old content is put back as far
// as the file allows before the failure is reported.
void WriteInPlace(FileSystem& files, const std::string& name, const std::string& bytes,
                  const SystemConfig& config) {
  const std::optional<std::string> oldBytes = ReadWhole(files, name);
  std::unique_ptr<OutputFile> out;
  try {
    out = files.OpenForWriting(name);
  } catch (const FileError& error) {
    throw FailureAt(error.error, createLocation);
  }
  try {
    WriteWhole(*out, bytes, config);
    try {
      out->Truncate(bytes.size());
      out->Sync();
      out->Close();
    } catch (const FileError& error) {
      throw FailureAt(error.error, closeLocation);
    }
  } catch (const Failure&) {
    out.reset();
    if (oldBytes) PutBack(files, name, *oldBytes);
    throw;
  }
}

void RemoveStaleIn(FileSystem& files, const std::string& directory,
                   const std::vector<std::string>& destinations) {
  std::vector<std::string> names;
  try {
    names = files.ListDirectory(directory);
  } catch (const FileError&) {
    return;
  }
  for (const std::string& name : names) {
    int pid = 0;
    bool temporary = false;
    for (const std::string& destination : destinations) {
      temporary = temporary || IsTemporaryName(name, destination, pid);
    }
    if (!temporary) continue;
    const std::string path = Joined(directory, name);
    try {
      std::optional<FileStatus> status = files.Status(path);
      if (!status || status->kind != FileKind::regular || files.ProcessExists(pid)) continue;
      files.Remove(path);
    } catch (const FileError&) {
    }
  }
}

}  // namespace

std::string StampLine(const Date& date, const std::string& systemFile) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return MendedText("Conf. on " + std::string(text) + " for " + MendedText(systemFile));
}

SaveFileResult SaveConfigFile(FileSystem& files, const SystemConfig& config) {
  SaveFileResult result;
  const std::string bytes = ConfigFileText(config);

  // The file that "QKT.CNF" stands for, and whether this user may write it.
  Resolved target;
  std::optional<int> refusal;
  try {
    target = FollowLinks(files, configFileName);
    if (target.status) {
      try {
        files.CheckWritable(target.name);
      } catch (const FileError& error) {
        refusal = error.error;
      }
    }
  } catch (const FileError& error) {
    throw FailureAt(error.error, createLocation);
  }
  const std::optional<FileStatus>& old = target.status;
  const bool oldIsRegular = old && old->kind == FileKind::regular;

  // The first save keeps the old file. A write-protected old file is not written behind its
  // owner's back: it may only become the backup, and the new file is then a file of this user.
  const BackupName backupName = InspectBackupName(files);
  result.backupNameBlocked = backupName == BackupName::blocked;
  if (refusal && backupName != BackupName::free) throw FailureAt(*refusal, createLocation);
  Backup backup = Backup::none;
  if (backupName == BackupName::free && oldIsRegular) {
    const bool mayLink = old->links == 1 && !MayBeSticky(files, DirectoryOf(target.name));
    backup = KeepBackup(files, target.name, *old, mayLink);
  }
  if (refusal && backup == Backup::none) throw FailureAt(*refusal, createLocation);

  // The new content, made whole beside the old file, then put in its place.
  const bool keepsOld = oldIsRegular && !refusal;
  std::optional<Failure> refused;  // why the old file is written in place
  {
    std::optional<TemporaryFile> replacement;
    try {
      replacement.emplace(files, target.name,
                          keepsOld ? std::optional(old->permissionBits) : std::nullopt);
    } catch (const FileError& error) {
      if (!keepsOld || !IsRefusal(error.error)) throw FailureAt(error.error, createLocation);
      refused = FailureAt(error.error, createLocation);
    }
    if (replacement) {
      try {
        if (keepsOld) KeepOwnerAndMode(replacement->file(), *old);
      } catch (const FileError& error) {
        throw FailureAt(error.error, createLocation);
      }
      WriteWhole(replacement->file(), bytes, config);
      try {
        replacement->Commit(TemporaryFile::Replace::existing);
      } catch (const FileError& error) {
        // Only the directory's refusal of the new name leaves the way of writing in place; a
        // file that cannot be synced or closed would fail there too.
        if (!keepsOld || !IsRefusal(error.error) ||
            replacement->FailedStep() != TemporaryFile::Step::directory) {
          throw FailureAt(error.error, closeLocation);
        }
        refused = FailureAt(error.error, closeLocation);
      }
    }
  }
  if (!refused) return result;

  // The directory refuses a new name but the file may be written: written over, as a save
  // that has no safer way does. A backup that shares the old file gives way to a copy first.
  if (backup == Backup::linked) {
    try {
      files.Remove(backupFileName);
    } catch (const FileError&) {
      throw *refused;
    }
    KeepBackup(files, target.name, *old, false);
  }
  WriteInPlace(files, target.name, bytes, config);
  result.writtenInPlace = true;
  return result;
}

void RemoveStaleTemporaries(FileSystem& files) {
  RemoveStaleIn(files, ".", {configFileName, backupFileName});
  try {
    const Resolved target = FollowLinks(files, configFileName);
    const std::string directory = DirectoryOf(target.name);
    const std::string base = BaseNameOf(target.name);
    if (directory != "." || (base != configFileName && base != backupFileName)) {
      RemoveStaleIn(files, directory, {base});
    }
  } catch (const FileError&) {
  }
}

}  // namespace vantorel
