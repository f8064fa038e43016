// The POSIX form of a directory held open: every name is taken relative to its descriptor
// (openat and the other *at calls), and none is followed where it is a symbolic link.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "storage/file_system.h"
#include "storage/stat_status.h"

namespace vantorel {

namespace {

// An open descriptor, or the error number negated.
int OpenAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::openat(directory, name.c_str(), flags | O_CLOEXEC | O_NOFOLLOW, mode);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : -errno;
}

// One entry as getdents64 gives it.
struct LinuxDirectoryEntry {
  std::uint64_t inode;
  std::int64_t offset;
  unsigned short length;
  unsigned char type;
  char name[1];
};

int NotRegular(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : S_ISLNK(mode) ? ELOOP : EPERM;
}

// A new file's descriptor: written whole, its owner and bits set, closed. No sync: what it holds
// is recorded again where a power cut loses it.
class HeldOutputFile final : public OutputFile {
 public:
  explicit HeldOutputFile(int fd) : fd_(fd) {}
  ~HeldOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError{errno, written};
      }
      if (n == 0) throw FileError{ENOSPC, written};
      written += static_cast<std::size_t>(n);
    }
  }
  void Sync() override {
    if (::fsync(fd_) != 0) throw FileError{errno};
  }
  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw FileError{errno};
  }
  int ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    const uid_t user = owner ? static_cast<uid_t>(*owner) : static_cast<uid_t>(-1);
    return ::fchown(fd_, user, static_cast<gid_t>(group)) == 0 ? 0 : errno;
  }
  int SetPermissionBits(unsigned bits) override {
    return ::fchmod(fd_, static_cast<mode_t>(bits & 07777)) == 0 ? 0 : errno;
  }
  std::optional<FileStatus> Status() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return std::nullopt;
    return StatusOfStat(status);
  }

 private:
  int fd_;
};

class PosixHeldDirectory final : public HeldDirectory {
 public:
  explicit PosixHeldDirectory(int fd) : fd_(fd) {}
  ~PosixHeldDirectory() override { ::close(fd_); }
  PosixHeldDirectory(const PosixHeldDirectory&) = delete;
  PosixHeldDirectory& operator=(const PosixHeldDirectory&) = delete;

  std::optional<FileStatus> Status() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) return std::nullopt;
    return StatusOfStat(status);
  }

  DirectoryListing List() override {
    // The held descriptor read from its start, with no stream of its own to open and close; a
    // descriptor not yet read is there already.
    if (listed_ && ::lseek(fd_, 0, SEEK_SET) < 0) return {{}, errno};
    listed_ = true;
    DirectoryListing listing;
    alignas(8) char buffer[16384];
    for (;;) {
      const long n = ::syscall(SYS_getdents64, fd_, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return {{}, errno};
      if (n == 0) break;
      for (long at = 0; at < n;) {
        const auto* entry = reinterpret_cast<const LinuxDirectoryEntry*>(buffer + at);
        at += entry->length;
        const char* name = entry->name;
        if (name[0] != '.' || (name[1] != '\0' && (name[1] != '.' || name[2] != '\0'))) {
          listing.names.emplace_back(name);
        }
      }
    }
    return listing;
  }

  NameStatus StatusOf(const std::string& name) override {
    struct stat status {};
    if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
      return {StatusOfStat(status), 0};
    }
    if (errno == ENOENT) return {std::nullopt, 0};
    return {std::nullopt, errno};
  }

  WholeFile ReadFile(const std::string& name, std::size_t most) override {
    WholeFile whole;
    // A look first, so that a device or a named pipe is never opened at all.
    struct stat before {};
    if (::fstatat(fd_, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
      whole.error = errno;
      return whole;
    }
    if (!S_ISREG(before.st_mode)) {
      whole.error = NotRegular(before.st_mode);
      return whole;
    }
    const int fd = OpenAt(fd_, name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
      whole.error = -fd;
      return whole;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
      whole.error = S_ISREG(status.st_mode) ? errno : NotRegular(status.st_mode);
      ::close(fd);
      return whole;
    }
    whole.status = StatusOfStat(status);
    whole.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec);
    if (static_cast<std::uint64_t>(status.st_size) > most) {
      whole.error = EFBIG;
      ::close(fd);
      return whole;
    }
    whole.bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    char more[4096];  // what a file that has grown holds beyond the size it had
    for (;;) {
      const bool full = done == whole.bytes.size();
      const ssize_t n = full ? ::read(fd, more, sizeof more)
                             : ::read(fd, whole.bytes.data() + done, whole.bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        whole.error = errno;
        break;
      }
      if (n == 0) break;
      if (full) whole.bytes.append(more, static_cast<std::size_t>(n));
      done += static_cast<std::size_t>(n);
      if (done > most) {
        whole.error = EFBIG;
        break;
      }
    }
    whole.bytes.resize(done);
    ::close(fd);
    if (whole.error != 0) whole.bytes.clear();
    return whole;
  }

  Opened<OutputFile> CreateExclusive(const std::string& name, unsigned permissionBits) override {
    const int fd = OpenAt(fd_, name, O_WRONLY | O_CREAT | O_EXCL, permissionBits);
    if (fd < 0) return {nullptr, -fd};
    return {std::make_unique<HeldOutputFile>(fd), 0};
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    if (::renameat2(fd_, from.c_str(), fd_, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system that cannot refuse to replace in the rename itself: look first.
    struct stat status {};
    if (::fstatat(fd_, to.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::renameat(fd_, from.c_str(), fd_, to.c_str()) == 0 ? 0 : errno;
  }

  int Remove(const std::string& name) override {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 ? 0 : errno;
  }

  int MakeDirectory(const std::string& name, unsigned permissionBits) override {
    return ::mkdirat(fd_, name.c_str(), static_cast<mode_t>(permissionBits)) == 0 ? 0 : errno;
  }

  Opened<HeldDirectory> OpenDirectory(const std::string& name) override {
    const int fd = OpenAt(fd_, name, O_RDONLY | O_DIRECTORY);
    if (fd < 0) return {nullptr, -fd};
    return {std::make_unique<PosixHeldDirectory>(fd), 0};
  }

  int ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    const uid_t user = owner ? static_cast<uid_t>(*owner) : static_cast<uid_t>(-1);
    return ::fchown(fd_, user, static_cast<gid_t>(group)) == 0 ? 0 : errno;
  }

  int SetPermissionBits(unsigned bits) override {
    return ::fchmod(fd_, static_cast<mode_t>(bits & 07777)) == 0 ? 0 : errno;
  }

 private:
  int fd_;
  bool listed_ = false;  // whether the descriptor has been read from
};

}  // namespace

Opened<HeldDirectory> FileSystem::OpenHeldDirectory(const std::string&) {
  return {nullptr, ENOSYS};
}

Opened<HeldDirectory> PosixFileSystem::OpenHeldDirectory(const std::string& name) {
  const std::string path = Path(name);
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {nullptr, errno};
  return {std::make_unique<PosixHeldDirectory>(fd), 0};
}

}  // namespace vantorel
