#include "tests/support/inode_flags.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace vantorel::testing {

namespace {

// `path` opened without waiting and without following a link, or -1.
int OpenForFlags(const std::string& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

FlagsRead FlagsOf(const std::string& path) {
  const int fd = OpenForFlags(path);
  if (fd < 0) return {0, errno};
  int flags = 0;  // the system reads and writes an int
  const int error = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? 0 : errno;
  ::close(fd);
  return {static_cast<unsigned>(flags), error};
}

int ChangeFlags(const std::string& path, unsigned add, unsigned remove) {
  const FlagsRead now = FlagsOf(path);
  if (now.error != 0) return now.error;
  const int fd = OpenForFlags(path);
  if (fd < 0) return errno;
  int flags = static_cast<int>((now.flags | add) & ~remove);
  const int error = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

}  // namespace vantorel::testing
