#pragma once
// Keeps a second run out of a directory while one run edits the configuration there.

#include <string>
#include <utility>

namespace vantorel {

// An advisory lock (flock) on the directory itself: no file is left behind, and the system
// drops the lock when the process ends, whichever way it ends, so it can never go stale.
class DirectoryLock {
 public:
  explicit DirectoryLock(std::string directory = ".") : directory_(std::move(directory)) {}
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // Takes the lock, held until this object ends. When another run holds it, throws
  // Failure{pathFileAccessError, fileOpenLocation}, as a "QKT.CNF" that may not be opened does.
  // A directory that cannot be locked at all (one this process may not read, a file system
  // without locks) is used without the lock, as before there was one.
  void Take();
  bool Held() const { return descriptor_ >= 0; }

 private:
  std::string directory_;
  int descriptor_ = -1;
};

}  // namespace vantorel
