#pragma once
// Keeps a second run out of a directory while one run edits the configuration there.

#include <string>
#include <utility>

namespace vantorel {

// The lock file of a directory that not every user may read.
inline constexpr const char* lockFileName = ".QKT.CNF.lock";

// An advisory lock (flock) on the directory itself, which leaves no file behind. Where the
// directory cannot be opened for reading (a drop box, mode 0733), the lock is on a small lock
// file in it instead, ".QKT.CNF.lock", made when missing and never removed; a run that may read
// the directory takes that lock too wherever the file exists or some user could only search the
// directory, so that runs of both kinds keep each other out. The system drops the locks when
// the process ends, whichever way it ends, so they can never go stale.
class DirectoryLock {
 public:
  explicit DirectoryLock(std::string directory = ".") : directory_(std::move(directory)) {}
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock, held until this object ends. When another run holds it, throws
  // Failure{pathFileAccessError, fileOpenLocation}, as a "QKT.CNF" that may not be opened does. A
  // directory that cannot be locked at all (neither it nor a lock file in it can be opened, a file
  // system without locks) is used without the lock, as before there was one.
  void Take();
  bool Held() const { return directoryFd_ >= 0 || fileFd_ >= 0; }

 private:
  std::string directory_;
  int directoryFd_ = -1;
  int fileFd_ = -1;
};

}  // namespace vantorel
