#include "control/run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "config/config_layout.h"
#include "config/failure.h"

namespace vantorel {

DirectoryLock::~DirectoryLock() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

void DirectoryLock::Take() {
  if (descriptor_ >= 0) return;
  const int descriptor = ::open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  int result;
  do {
    result = ::flock(descriptor, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const bool heldByAnother = errno == EWOULDBLOCK;
    ::close(descriptor);
    if (heldByAnother) throw Failure{FailureCode::pathFileAccessError, fileOpenLocation};
    return;
  }
  descriptor_ = descriptor;
}

}  // namespace vantorel
