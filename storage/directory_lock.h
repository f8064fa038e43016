#pragma once
// Keeps a second run out of a directory while one run edits a file there.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/file_system.h"

namespace vantorel {

// The lock file of a directory that not every user may read.
inline constexpr const char* lockFileName = ".QKT.CNF.lock";

// Who holds a lock that could not be taken: the directory, as the locking run's working
// directory names it (".", or where the file leads), and the process, where the system tells it.
struct LockHolder {
  std::string directory;
  std::optional<int> pid;
  bool operator==(const LockHolder&) const = default;
};

// An advisory lock (flock) on the directory itself, which leaves no file behind. Where the
// directory cannot be opened for reading (a drop box, mode 0733), the lock is on a small lock
// file in it instead, ".QKT.CNF.lock", made when missing and never removed; a run that may read
// the directory takes that lock too wherever the file exists or some user could only search the
// directory, so that runs of both kinds keep each other out. Where `file`, the file the lock
// keeps, is a link into another directory, that directory is locked the same way besides, so
// that runs that reach one file through links from two directories keep each other out too. The
// system drops the locks when the process ends, whichever way it ends, so they can never go
// stale. Every operation goes through `files`, whose working directory is the one locked.
class DirectoryLock {
 public:
  DirectoryLock(FileSystem& files, std::string file) : files_(files), file_(std::move(file)) {}
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the locks, held until this object ends: nothing when they are taken (or held here
  // already), or, when another run holds one, who holds it, and then none is held. A directory
  // that cannot be locked at all (neither it nor a lock file in it can be opened, a file system
  // without locks) is used without the lock, as before there was one: nothing, and Held() false.
  [[nodiscard]] std::optional<LockHolder> Take();
  // Take, tried again while another run holds a lock until it is free or `patience` has passed;
  // then who holds it, as Take tells. Between the tries `pause` waits (a sleep unless the caller
  // has its own way of waiting, one that may also end the wait).
  using Pause = std::function<void(std::chrono::steady_clock::duration)>;
  [[nodiscard]] std::optional<LockHolder> TakeWaiting(std::chrono::steady_clock::duration patience,
                                                      const Pause& pause = {});
  bool Held() const { return !locks_.empty(); }
  // Whether the lock of `directory` (".", or the one that the file's links lead to, as Take
  // named it) is held here, so that no other run of this program works in it.
  bool Holds(const std::string& directory) const;
  // The file with its links followed, as the last Take found it once the working directory was
  // locked (FollowLinks); nothing before a Take has looked.
  const std::optional<ResolvedName>& Resolved() const { return resolved_; }

 private:
  struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const Identity&) const = default;
  };

  // Nothing where the directory is locked now or cannot be locked; its holder otherwise.
  std::optional<LockHolder> LockDirectory(const std::string& directory);
  // Takes `file`'s lock and keeps it (`file` is then empty): kept, held here already, passed
  // over (it cannot be locked), or held by another.
  enum class Kept { kept, heldHere, passedOver, heldByAnother };
  Kept Keep(std::unique_ptr<LockableFile>& file, const std::optional<FileStatus>& status);

  FileSystem& files_;
  std::string file_;
  std::vector<std::unique_ptr<LockableFile>> locks_;
  std::vector<Identity> locked_;          // what locks_ hold, so that nothing is locked twice
  std::vector<std::string> directories_;  // the directories whose lock is held
  std::optional<ResolvedName> resolved_;
};

}  // namespace vantorel
