#pragma once
// Keeps a second run out of a directory while one run edits the configuration there.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "storage/file_system.h"

namespace vantorel {

// The lock file of a directory that not every user may read.
inline constexpr const char* lockFileName = ".QKT.CNF.lock";

// An advisory lock (flock) on the directory itself, which leaves no file behind. Where the
// directory cannot be opened for reading (a drop box, mode 0733), the lock is on a small lock
// file in it instead, ".QKT.CNF.lock", made when missing and never removed; a run that may read
// the directory takes that lock too wherever the file exists or some user could only search the
// directory, so that runs of both kinds keep each other out. Where "QKT.CNF" is a link into
// another directory, that directory is locked the same way besides, so that runs that reach one
// file through links from two directories keep each other out too. The system drops the locks
// when the process ends, whichever way it ends, so they can never go stale. Every operation
// goes through `files`, whose working directory is the one locked.
class DirectoryLock {
 public:
  explicit DirectoryLock(FileSystem& files) : files_(files) {}
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the locks, held until this object ends. When another run holds one, throws
  // Failure{pathFileAccessError, fileOpenLocation}, as a "QKT.CNF" that may not be opened does,
  // and holds none. A directory that cannot be locked at all (neither it nor a lock file in it
  // can be opened, a file system without locks) is used without the lock, as before there was
  // one.
  void Take();
  // Take, tried again while another run holds a lock until it is free or `patience` has passed;
  // throws as Take does when it has.
  void TakeWaiting(std::chrono::steady_clock::duration patience);
  bool Held() const { return !locks_.empty(); }

  // After a Take refused: the line for standard error that names the directory and the run
  // that holds it (its process id where the system tells it); empty otherwise.
  std::string RefusalLine() const;

 private:
  struct Identity {
    std::uint64_t device;
    std::uint64_t inode;
    bool operator==(const Identity&) const = default;
  };
  struct Holder {
    std::string directory;
    std::optional<int> pid;
  };

  void LockDirectory(const std::string& directory);
  // Takes `file`'s lock and keeps it; false where it cannot be locked or is locked here already.
  bool Keep(std::unique_ptr<LockableFile> file, const std::string& directory);

  FileSystem& files_;
  std::vector<std::unique_ptr<LockableFile>> locks_;
  std::vector<Identity> locked_;  // what locks_ hold, so that nothing is locked twice
  std::optional<Holder> refusedBy_;
};

}  // namespace vantorel
