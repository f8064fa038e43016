#include "script/run_lock.h"

#include <algorithm>
#include <thread>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/failure.h"
#include "script/escaped_text.h"
#include "storage/path_name.h"

namespace vantorel {

namespace {

constexpr unsigned lockFileBits = 0644;  // every user who may search the directory can lock it

// True when some class of users may search the directory without reading it: they can only
// take the lock file's lock.
bool SearchableWithoutReading(unsigned mode) {
  return ((mode & 0100) && !(mode & 0400)) || ((mode & 0010) && !(mode & 0040)) ||
         ((mode & 0001) && !(mode & 0004));
}

// The directory of the file that "QKT.CNF" stands for, its links followed.
std::optional<std::string> RealDirectory(FileSystem& files) {
  try {
    return DirectoryOf(FollowLinks(files, configFileName).name);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

}  // namespace

bool DirectoryLock::Keep(std::unique_ptr<LockableFile> file, const std::string& directory) {
  bool taken = false;
  try {
    const FileStatus status = file->Status();
    const Identity identity{status.device, status.inode};
    for (const Identity& held : locked_) {
      if (held == identity) return false;
    }
    taken = file->TryLock();
    if (taken) {
      locks_.push_back(std::move(file));
      locked_.push_back(identity);
      return true;
    }
  } catch (const FileError&) {
    return false;
  }
  std::optional<int> pid;
  try {
    pid = file->Holder();
  } catch (const FileError&) {
  }
  refusedBy_ = Holder{directory, pid};
  throw Failure{FailureCode::pathFileAccessError, fileOpenLocation};
}

void DirectoryLock::LockDirectory(const std::string& directory) {
  bool needFile = true;  // a directory this run may not read: the lock file is the only lock
  try {
    std::unique_ptr<LockableFile> opened = files_.OpenDirectoryForLocking(directory);
    needFile = SearchableWithoutReading(opened->Status().permissionBits);
    Keep(std::move(opened), directory);
  } catch (const FileError&) {
  }
  std::unique_ptr<LockableFile> file;
  try {
    file = files_.OpenFileForLocking(JoinedPath(directory, lockFileName),
                                     needFile ? std::optional(lockFileBits) : std::nullopt);
  } catch (const FileError&) {
    return;
  }
  Keep(std::move(file), directory);
}

void DirectoryLock::Take() {
  if (Held()) return;
  refusedBy_.reset();
  try {
    LockDirectory(".");
    const std::optional<std::string> real = RealDirectory(files_);
    if (real && *real != ".") LockDirectory(*real);
  } catch (const Failure&) {
    locks_.clear();
    locked_.clear();
    throw;
  }
}

void DirectoryLock::TakeWaiting(std::chrono::steady_clock::duration patience) {
  using namespace std::chrono_literals;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Short pauses first, as a run holds the lock for a few milliseconds; longer ones later, so
  // that many runs that wait do not keep the one that holds it from its work.
  std::chrono::steady_clock::duration pause = 1ms;
  for (;;) {
    try {
      Take();
      return;
    } catch (const Failure&) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) throw;
      std::this_thread::sleep_for(std::min(pause, deadline - now));
    }
    pause = std::min<std::chrono::steady_clock::duration>(pause * 2, 50ms);
  }
}

std::string DirectoryLock::RefusalLine() const {
  if (!refusedBy_) return "";
  const std::string where = refusedBy_->directory == "."
                                ? "this directory"
                                : "the directory '" + EscapedText(refusedBy_->directory) +
                                      "', where " + configFileName + " leads";
  const std::string who = refusedBy_->pid ? "process " + std::to_string(*refusedBy_->pid)
                                          : "a process the system does not name";
  return "vantorel-config: another run (" + who + ") holds " + where + "; nothing was changed\n";
}

}  // namespace vantorel
