#pragma once
// The file side of a save: the stamp line, the backup "QKTCNF.BAK" and the new "QKT.CNF".

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/date.h"
#include "config/system_config.h"
#include "storage/directory_lock.h"
#include "storage/file_system.h"

namespace vantorel {

// The stamp of a save: "Conf. on MM-DD-YYYY for " and the system file name as the file holds it,
// cut to the length of a text that reads back whole.
std::string StampLine(const Date& date, const std::string& systemFile);

// What stage 1 of a save has accepted, as the save tells it before anything is written: the
// target ("QKT.CNF" with its links followed), the old file's status there (none where there is
// no file), and the bytes that the save is to write.
struct SaveTarget {
  const std::string& name;
  const std::optional<FileStatus>& old;
  std::string_view bytes;
};

struct SaveFileResult {
  // "QKTCNF.BAK" is there but is no regular file (a directory, a link to nothing), so this save
  // kept no backup.
  bool backupNameBlocked = false;
  // The backup was due but could not be made: the system's error number.
  int backupError = 0;
  // The backup is a copy that only this user may read, as the old file lies in another directory
  // than "QKT.CNF".
  bool backupPrivate = false;
  // The run had loaded a "QKT.CNF" that was gone when it saved, so there was nothing to keep.
  bool oldFileVanished = false;
  // No new file could be made beside "QKT.CNF", so it was written over in place.
  bool writtenInPlace = false;
  // The old file's other names (hard links), which still name the old content once the new file
  // has replaced it by rename.
  unsigned long otherNamesLeft = 0;
  // The old file's extended attributes that the new one (or the backup copy) lacks, and the
  // system's reason; the reason alone where they could not even be read.
  std::vector<std::string> attributesNotKept;
  int attributeError = 0;
  // The same for the old file's inode flags (those a save carries: nodump, noatime, sync and
  // the like).
  unsigned flagsNotKept = 0;
  int flagError = 0;
  // The old file's owner, group or permission bits where the new file (or the backup copy) has
  // others, with the system's reason: that of the call that was refused, 0 where none was (the
  // system itself cleared a set-group-ID bit). A file system that keeps none of its own gives
  // every file the same, so that a refusal there leaves nothing to tell.
  struct NotKept {
    unsigned value;
    int error;
    bool operator==(const NotKept&) const = default;
  };
  std::optional<NotKept> ownerNotKept;
  std::optional<NotKept> groupNotKept;
  std::optional<NotKept> modeNotKept;
  // The new file has its name, but the directory failed to sync after the rename (EIO): the
  // change is made and not known to be on disk.
  int directorySyncError = 0;
  // Why the history of saves (save_history.h) could not record this save; empty where it did.
  std::string historyNotKept;
};

// Writes `config` as "QKT.CNF" in four stages, each failing with its own location:
//  1. the target: "QKT.CNF" with its links followed; a symbolic link stays and its final target
//     gets the new content. A link that the link rule does not let a run that writes follow
//     (config/link_rule.h) is refused (75 at 2120, the failure's path the link), as is anything
//     but a regular file there, and so is, where the run tells what it `loaded`, a file that
//     someone else has changed since (51 at 2120): none is written or replaced;
//  2. the first backup: the old file kept as "QKTCNF.BAK" when no backup exists yet, a second
//     name for it or a copy, never failing the save unless the old file is write-protected; an
//     old file in another directory than "QKT.CNF" is kept only as a copy of its bytes that this
//     user alone may read (mode 0600), never as a second name;
//  3. the replacement: the new content made whole beside the old file, with the old file's
//     permission bits, owner, group, extended attributes and inode flags (each where the file
//     system keeps it), then renamed over it, so that a failure at any step leaves the old file
//     exactly as it was;
//  4. the write in place, only where the directory refuses the new file or its name and the
//     file itself may be written, putting the old content back where it fails.
// A failure throws Failure with its code and the location of the step, once the first backup
// that this save made is withdrawn where the old file was neither replaced nor opened to be
// written over.
// `resolved`, where given, is told the target once stage 1 has accepted it, before anything is
// written (the history of saves records what it finds there); it must not throw.
SaveFileResult SaveConfigFile(FileSystem& files, const SystemConfig& config,
                              const std::optional<LoadedFile>& loaded = std::nullopt,
                              const std::function<void(const SaveTarget&)>& resolved = {});

// Whether anything stands under the name "QKTCNF.BAK" (true where it cannot be told), so that
// the next save keeps no backup.
bool BackupNameTaken(FileSystem& files);

// One line each, for the operator, of what a save could not keep: a backup where one was due
// (and why), the old file's extended attributes, its inode flags, its owner, group and
// permission bits; and that the change is not known to be on disk.
std::vector<std::string> SaveFileNotes(const SaveFileResult& result);

// Removes the temporary files that ended runs left beside "QKT.CNF", "QKTCNF.BAK" and the rescue
// copies (and beside the final target of a link "QKT.CNF" that a save follows): only regular
// files, only under the names a save or a rescue copy gives them, and only in a directory whose
// lock `lock` holds. There no other run of this program is at work, so every such file is one
// that a run which ended left, whatever process now has the number in its name (after a restart,
// any process may). `here` holds the names of the working directory as listed under the lock
// (one listing serves every removal there); a directory the link leads to is listed here.
// Failures are passed over.
void RemoveStaleTemporaries(FileSystem& files, const DirectoryLock& lock,
                            const std::vector<std::string>& here);

}  // namespace vantorel
