#include "control/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "config/config_layout.h"
#include "config/failure.h"

namespace vantorel {

namespace {

constexpr mode_t lockFileBits = 0644;  // every user who may search the directory can lock it

// Locks `descriptor` without waiting. True when locked; false, the descriptor closed, when the
// file cannot be locked at all; throws when another holder has it.
bool Lock(int descriptor) {
  int result;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  const bool heldByAnother = errno == EWOULDBLOCK;
  ::close(descriptor);
  if (heldByAnother) throw Failure{FailureCode::pathFileAccessError, fileOpenLocation};
  return false;
}

// True when some class of users may search the directory without reading it: they can only
// take the lock file's lock.
bool SearchableWithoutReading(int directoryFd) {
  struct stat status {};
  if (::fstat(directoryFd, &status) != 0) return false;
  const mode_t mode = status.st_mode;
  return ((mode & S_IXUSR) && !(mode & S_IRUSR)) || ((mode & S_IXGRP) && !(mode & S_IRGRP)) ||
         ((mode & S_IXOTH) && !(mode & S_IROTH));
}

// The lock file, opened for the lock only; made first when `create`. A link or anything but a
// plain file under the name is not used. -1 when it cannot be opened.
int OpenLockFile(const std::string& path, bool create) {
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int descriptor = -1;
  if (create) {
    do {
      descriptor = ::open(path.c_str(), flags | O_CREAT | O_EXCL, lockFileBits);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
      ::fchmod(descriptor, lockFileBits);  // the umask may have taken the others' read bit
      return descriptor;
    }
    if (errno != EEXIST) return -1;
  }
  do {
    descriptor = ::open(path.c_str(), flags);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

DirectoryLock::~DirectoryLock() {
  if (fileFd_ >= 0) ::close(fileFd_);
  if (directoryFd_ >= 0) ::close(directoryFd_);
}

void DirectoryLock::Take() {
  if (Held()) return;
  const int directory = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool needFile = true;  // a directory this run may not read: the lock file is the only lock
  if (directory >= 0) {
    needFile = SearchableWithoutReading(directory);
    if (Lock(directory)) directoryFd_ = directory;
  }
  const int file = OpenLockFile(directory_ + "/" + lockFileName, needFile);
  if (file < 0) return;
  try {
    if (Lock(file)) fileFd_ = file;
  } catch (const Failure&) {
    if (directoryFd_ >= 0) ::close(directoryFd_);
    directoryFd_ = -1;
    throw;
  }
}

}  // namespace vantorel
