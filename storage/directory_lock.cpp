#include "storage/directory_lock.h"

#include <algorithm>
#include <cerrno>
#include <thread>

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

}  // namespace

DirectoryLock::Kept DirectoryLock::Keep(std::unique_ptr<LockableFile>& file,
                                        const std::optional<FileStatus>& status) {
  if (!status) return Kept::passedOver;
  const Identity identity{status->device, status->inode};
  if (std::find(locked_.begin(), locked_.end(), identity) != locked_.end()) {
    return Kept::heldHere;
  }
  const int error = file->TryLock();
  if (error == EWOULDBLOCK) return Kept::heldByAnother;
  if (error != 0) return Kept::passedOver;  // a file system without locks
  locks_.push_back(std::move(file));
  locked_.push_back(identity);
  return Kept::kept;
}

std::optional<LockHolder> DirectoryLock::LockDirectory(const std::string& directory) {
  bool needFile = true;  // a directory this run may not read: the lock file is the only lock
  bool held = false;
  if (Opened<LockableFile> opened = files_.OpenDirectoryForLocking(directory); opened.file) {
    if (const std::optional<FileStatus> status = opened.file->Status()) {
      needFile = SearchableWithoutReading(status->permissionBits);
      const Kept kept = Keep(opened.file, status);
      if (kept == Kept::heldByAnother) return LockHolder{directory, opened.file->Holder()};
      held = kept != Kept::passedOver;
    }
  }
  Opened<LockableFile> file = files_.OpenFileForLocking(
      JoinedPath(directory, lockFileName), needFile ? std::optional(lockFileBits) : std::nullopt);
  if (file.file) {
    const Kept kept = Keep(file.file, file.file->Status());
    if (kept == Kept::heldByAnother) return LockHolder{directory, file.file->Holder()};
    held = held || kept != Kept::passedOver;
  }
  if (held) directories_.push_back(directory);
  return std::nullopt;
}

std::optional<LockHolder> DirectoryLock::Take() {
  if (Held()) return std::nullopt;
  std::optional<LockHolder> holder = LockDirectory(".");
  if (!holder) {
    // The directory of the file that `file_` stands for, its links followed.
    resolved_ = FollowLinks(files_, file_);
    const std::string real = DirectoryOf(resolved_->name);
    if (resolved_->error == 0 && real != ".") holder = LockDirectory(real);
  }
  if (holder) {
    locks_.clear();
    locked_.clear();
    directories_.clear();
    resolved_.reset();
  }
  return holder;
}

bool DirectoryLock::Holds(const std::string& directory) const {
  return std::find(directories_.begin(), directories_.end(), directory) != directories_.end();
}

std::optional<LockHolder> DirectoryLock::TakeWaiting(std::chrono::steady_clock::duration patience,
                                                     const Pause& pause) {
  using namespace std::chrono_literals;
  // A patience beyond the clock's range waits for ever.
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = patience < std::chrono::steady_clock::time_point::max() - start
                            ? start + patience
                            : std::chrono::steady_clock::time_point::max();
  // Short pauses first, as a run holds the lock for a few milliseconds; longer ones later, so
  // that many runs that wait do not keep the one that holds it from its work.
  std::chrono::steady_clock::duration next = 1ms;
  for (;;) {
    std::optional<LockHolder> holder = Take();
    if (!holder) return holder;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return holder;
    const auto span = std::min(next, deadline - now);
    if (pause) {
      pause(span);
    } else {
      std::this_thread::sleep_for(span);
    }
    next = std::min<std::chrono::steady_clock::duration>(next * 2, 50ms);
  }
}

}  // namespace vantorel
