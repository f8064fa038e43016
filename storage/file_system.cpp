#include "storage/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "storage/lock_table.h"
#include "storage/path_name.h"
#include "storage/stat_status.h"

namespace vantorel {

static_assert(secureDeletionFlag == FS_SECRM_FL && undeletableFlag == FS_UNRM_FL &&
              compressFlag == FS_COMPR_FL && synchronousFlag == FS_SYNC_FL &&
              immutableFlag == FS_IMMUTABLE_FL && appendOnlyFlag == FS_APPEND_FL &&
              noDumpFlag == FS_NODUMP_FL && noAccessTimeFlag == FS_NOATIME_FL &&
              noCompressFlag == FS_NOCOMP_FL && encryptedFlag == FS_ENCRYPT_FL &&
              journalDataFlag == FS_JOURNAL_DATA_FL && noTailMergeFlag == FS_NOTAIL_FL &&
              extentsFlag == FS_EXTENT_FL && verityFlag == FS_VERITY_FL &&
              noCopyOnWriteFlag == FS_NOCOW_FL && directAccessFlag == FS_DAX_FL &&
              inlineDataFlag == FS_INLINE_DATA_FL && projectInheritFlag == FS_PROJINHERIT_FL &&
              casefoldFlag == FS_CASEFOLD_FL);

namespace {

[[noreturn]] void ThrowErrno() {
  throw FileError{errno};
}

// An open descriptor that is closed when its owner goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }

  // Hands the descriptor on; it is no longer closed here.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

  // Closes now, giving the error number of a close that failed; the descriptor is gone whatever
  // close reports (Linux frees it even on EINTR).
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }

 private:
  int fd_;
};

// An open descriptor, or the error number negated.
int OpenDescriptor(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd >= 0 ? fd : -errno;
}

std::optional<FileStatus> StatusOfDescriptor(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return StatusOfStat(status);
}

// The inode flags of an open file. The system reads and writes an int, whatever the request's
// declared type says.
InodeFlagsRead FlagsOfDescriptor(int fd) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return {0, errno};
  return {static_cast<unsigned>(flags), 0};
}

// The error for what is no regular file: a directory, or something else (a device, a named
// pipe, a socket) that is no file of data.
int NotRegular(mode_t mode) {
  return S_ISDIR(mode) ? EISDIR : EPERM;
}

// The error number where the open descriptor `fd` is no regular file, 0 where it is one; its
// status in `status`.
int RefusedUnlessRegular(int fd, struct stat& status) {
  if (::fstat(fd, &status) != 0) return errno;
  return S_ISREG(status.st_mode) ? 0 : NotRegular(status.st_mode);
}

// Opens `path` for reading or writing without waiting (a named pipe would hold the open up for
// ever) and refuses what is no regular file.
// Gives the descriptor, or the error number negated; the status it was judged by in `opened`.
int OpenRegularDescriptor(const std::string& path, int flags, struct stat& opened) {
  const int descriptor = OpenDescriptor(path, flags | O_NONBLOCK);
  if (descriptor < 0) {
    // A socket, or a device without its driver, refuses the open itself.
    struct stat status {};
    if ((descriptor == -ENXIO || descriptor == -ENODEV) && ::stat(path.c_str(), &status) == 0 &&
        !S_ISREG(status.st_mode)) {
      return -NotRegular(status.st_mode);
    }
    return descriptor;
  }
  Descriptor fd(descriptor);
  if (const int error = RefusedUnlessRegular(fd.get(), opened)) return -error;
  // Reads and writes of a regular file never wait in the way O_NONBLOCK changes (Linux ignores
  // it there), so the descriptor keeps it rather than costing two more calls per open.
  return fd.Release();
}

// The same, throwing FileError where the file cannot be opened.
int OpenRegularFile(const std::string& path, int flags) {
  struct stat opened {};
  const int fd = OpenRegularDescriptor(path, flags, opened);
  if (fd < 0) throw FileError{-fd};
  return fd;
}

// A regular file open for reading, its size as it was when it was opened.
class PosixInputFile final : public InputFile {
 public:
  PosixInputFile(int fd, const struct stat& opened)
      : fd_(fd), size_(static_cast<std::uint64_t>(opened.st_size)) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) {
        offset_ += static_cast<std::uint64_t>(n);
        return static_cast<std::size_t>(n);
      }
      if (errno != EINTR) ThrowErrno();
    }
  }

  std::optional<std::uint64_t> BytesLeft() override {
    return offset_ < size_ ? size_ - offset_ : 0;
  }

  std::optional<FileStatus> Status() override { return StatusOfDescriptor(fd_.get()); }

 private:
  Descriptor fd_;
  std::uint64_t size_;        // from the status by which the open judged it a regular file
  std::uint64_t offset_ = 0;  // how far the reads have come: the file is read from its start
};

class PosixOutputFile final : public OutputFile {
 public:
  // `directory` is where the names given to LinkAs are taken relative to.
  PosixOutputFile(int fd, std::string directory) : fd_(fd), directory_(std::move(directory)) {}

  void Write(std::string_view bytes) override {
    std::size_t written = 0;
    while (written < bytes.size()) {
      ssize_t n = ::write(fd_.get(), bytes.data() + written, bytes.size() - written);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw FileError{errno, written};
      }
      if (n == 0) throw FileError{ENOSPC, written};
      written += static_cast<std::size_t>(n);
    }
  }

  void Truncate(std::size_t size) override {
    int result;
    do {
      result = ::ftruncate(fd_.get(), static_cast<off_t>(size));
    } while (result != 0 && errno == EINTR);
    if (result != 0) ThrowErrno();
  }

  void Sync() override {
    if (::fsync(fd_.get()) != 0) ThrowErrno();
  }

  void Close() override { ThrowIfFailed(fd_.Close()); }

  int ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    uid_t user = owner ? static_cast<uid_t>(*owner) : static_cast<uid_t>(-1);
    return ::fchown(fd_.get(), user, static_cast<gid_t>(group)) == 0 ? 0 : errno;
  }

  int SetPermissionBits(unsigned bits) override {
    return ::fchmod(fd_.get(), static_cast<mode_t>(bits & 07777)) == 0 ? 0 : errno;
  }

  int LinkAs(const std::string& name) override {
    const std::string path = JoinedPath(directory_, name);
    // Through /proc any user may name the file; AT_EMPTY_PATH needs a privilege on older
    // systems, and is the way where /proc is not mounted.
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    if (errno != ENOENT) return errno;
    return ::linkat(fd_.get(), "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  }

  int SetExtendedAttribute(const ExtendedAttribute& attribute) override {
    return ::fsetxattr(fd_.get(), attribute.name.c_str(), attribute.value.data(),
                       attribute.value.size(), 0) == 0
               ? 0
               : errno;
  }

  std::optional<std::string> ExtendedAttributeValue(const std::string& name) override {
    for (;;) {
      const ssize_t size = ::fgetxattr(fd_.get(), name.c_str(), nullptr, 0);
      if (size < 0) return std::nullopt;
      std::string value(static_cast<std::size_t>(size), '\0');
      if (size == 0) return value;
      const ssize_t n = ::fgetxattr(fd_.get(), name.c_str(), value.data(), value.size());
      if (n >= 0) {
        value.resize(static_cast<std::size_t>(n));
        return value;
      }
      if (errno != ERANGE) return std::nullopt;  // else it grew in between: ask again
    }
  }

  std::optional<FileStatus> Status() override { return StatusOfDescriptor(fd_.get()); }

  int SetInodeFlags(unsigned flags, unsigned which) override {
    const InodeFlagsRead now = FlagsOfDescriptor(fd_.get());
    if (now.error != 0) return now.error;
    int wanted = static_cast<int>((now.flags & ~which) | (flags & which));
    if (static_cast<unsigned>(wanted) == now.flags) return 0;
    return ::ioctl(fd_.get(), FS_IOC_SETFLAGS, &wanted) == 0 ? 0 : errno;
  }

 private:
  Descriptor fd_;
  std::string directory_;
};

// The whole of a file of the kernel's, such as /proc/locks, read in plain reads; empty where it
// cannot be read.
std::string KernelTable(const char* path) {
  const Descriptor fd(::open(path, O_RDONLY | O_CLOEXEC));
  std::string bytes;
  if (fd.get() < 0) return bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      return bytes;
    }
  }
}

// The process that /proc/locks names as holding a whole-file lock (flock) on the file with this
// device and inode; nothing where the system shows none (no /proc, another process namespace).
std::optional<int> FlockHolder(dev_t device, ino_t inode) {
  return FlockHolderIn(KernelTable("/proc/locks"), {::major(device), ::minor(device), inode});
}

class PosixLockableFile final : public LockableFile {
 public:
  explicit PosixLockableFile(int fd) : fd_(fd) {}

  int TryLock() override {
    int result;
    do {
      result = ::flock(fd_.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0 ? 0 : errno;
  }

  std::optional<FileStatus> Status() override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::nullopt;
    return StatusOfStat(status);
  }

  std::optional<int> Holder() override {
    struct stat status {};
    if (::fstat(fd_.get(), &status) != 0) return std::nullopt;
    return FlockHolder(status.st_dev, status.st_ino);
  }

 private:
  Descriptor fd_;
};

}  // namespace

void OutputFile::Truncate(std::size_t) {
  throw FileError{EOPNOTSUPP};
}
int OutputFile::ChangeOwner(std::optional<unsigned>, unsigned) {
  return EOPNOTSUPP;
}
int OutputFile::SetPermissionBits(unsigned) {
  return EOPNOTSUPP;
}
int OutputFile::LinkAs(const std::string&) {
  return EOPNOTSUPP;
}
int OutputFile::SetExtendedAttribute(const ExtendedAttribute&) {
  return EOPNOTSUPP;
}
int OutputFile::SetInodeFlags(unsigned, unsigned) {
  return EOPNOTSUPP;
}
std::optional<std::string> OutputFile::ExtendedAttributeValue(const std::string&) {
  return std::nullopt;
}
std::optional<FileStatus> OutputFile::Status() {
  return std::nullopt;
}

std::unique_ptr<OutputFile> FileSystem::OpenForWriting(const std::string&) {
  throw FileError{EOPNOTSUPP};
}
NameStatus FileSystem::Status(const std::string&) {
  return {std::nullopt, EOPNOTSUPP};
}
LinkText FileSystem::ReadLink(const std::string&) {
  return {{}, EOPNOTSUPP};
}
AttributesRead FileSystem::ExtendedAttributes(const std::string&) {
  return {};
}
Opened<InputFile> FileSystem::OpenForReadingNoFollow(const std::string& name) {
  // Where a file system has no open of its own that refuses a link: the name looked at first.
  const NameStatus looked = Status(name);
  if (looked.status && looked.status->kind == FileKind::symbolicLink) return {nullptr, ELOOP};
  return OpenForReading(name);
}
InodeFlagsRead FileSystem::InodeFlags(const std::string&) {
  return {0, EOPNOTSUPP};
}
Opened<OutputFile> FileSystem::CreateAnonymous(const std::string&, std::optional<unsigned>) {
  return {nullptr, EOPNOTSUPP};
}
DirectoryListing FileSystem::ListDirectory(const std::string&) {
  return {{}, EOPNOTSUPP};
}
Opened<LockableFile> FileSystem::OpenDirectoryForLocking(const std::string&) {
  return {nullptr, EOPNOTSUPP};
}
Opened<LockableFile> FileSystem::OpenFileForLocking(const std::string&, std::optional<unsigned>) {
  return {nullptr, EOPNOTSUPP};
}

ResolvedName FollowLinks(FileSystem& files, std::string name) {
  constexpr int maxLinkHops = 40;  // as many as the system itself follows
  for (int hop = 0;; ++hop) {
    NameStatus looked = files.Status(name);
    if (looked.error != 0) return {name, std::nullopt, looked.error};
    if (!looked.status || looked.status->kind != FileKind::symbolicLink) {
      return {name, looked.status, 0};
    }
    if (hop == maxLinkHops) return {name, std::nullopt, ELOOP};
    const LinkText target = files.ReadLink(name);
    if (target.error != 0) return {name, std::nullopt, target.error};
    if (target.text.empty()) return {name, std::nullopt, ENOENT};
    name = JoinedPath(DirectoryOf(name), target.text);
  }
}

std::string PosixFileSystem::Path(const std::string& name) const {
  return JoinedPath(directory_, name);
}

Opened<InputFile> PosixFileSystem::OpenForReading(const std::string& name) {
  struct stat opened {};
  const int fd = OpenRegularDescriptor(Path(name), O_RDONLY, opened);
  if (fd < 0) return {nullptr, -fd};
  return {std::make_unique<PosixInputFile>(fd, opened), 0};
}

Opened<InputFile> PosixFileSystem::OpenForReadingNoFollow(const std::string& name) {
  struct stat opened {};
  const int fd = OpenRegularDescriptor(Path(name), O_RDONLY | O_NOFOLLOW, opened);
  if (fd < 0) return {nullptr, -fd};
  return {std::make_unique<PosixInputFile>(fd, opened), 0};
}

std::unique_ptr<OutputFile> PosixFileSystem::OpenForWriting(const std::string& name) {
  // The name is one whose links were followed already: a link put there since is refused.
  return std::make_unique<PosixOutputFile>(OpenRegularFile(Path(name), O_WRONLY | O_NOFOLLOW),
                                           directory_);
}

std::optional<unsigned> PosixFileSystem::PermissionBits(const std::string& name) {
  struct stat status {};
  if (::stat(Path(name).c_str(), &status) == 0) return status.st_mode & 07777;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  ThrowErrno();
}

NameStatus PosixFileSystem::Status(const std::string& name) {
  struct stat status {};
  if (::lstat(Path(name).c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {std::nullopt, 0};
    return {std::nullopt, errno};
  }
  return {StatusOfStat(status), 0};
}

LinkText PosixFileSystem::ReadLink(const std::string& name) {
  const std::string path = Path(name);
  for (std::size_t size = 256;; size *= 2) {
    std::string text(size, '\0');
    ssize_t n = ::readlink(path.c_str(), text.data(), text.size());
    if (n < 0) return {{}, errno};
    if (static_cast<std::size_t>(n) < size) {
      text.resize(static_cast<std::size_t>(n));
      return {std::move(text), 0};
    }
  }
}

AttributesRead PosixFileSystem::ExtendedAttributes(const std::string& name) {
  const std::string path = Path(name);
  // Each list is asked for its size, then read into `bytes`; one that grows in between is asked
  // again. Gives the error number of a call that fails.
  const auto readWhole = [](auto call, std::string& bytes) {
    for (;;) {
      const ssize_t size = call(nullptr, 0);
      if (size < 0) return errno;
      bytes.assign(static_cast<std::size_t>(size), '\0');
      if (size == 0) return 0;  // nothing to read
      const ssize_t n = call(bytes.data(), bytes.size());
      if (n >= 0) {
        bytes.resize(static_cast<std::size_t>(n));
        return 0;
      }
      if (errno != ERANGE) return errno;
    }
  };
  std::string names;
  if (const int error = readWhole(
          [&](char* list, std::size_t size) { return ::llistxattr(path.c_str(), list, size); },
          names)) {
    return {{}, error == ENOTSUP || error == ENOSYS ? 0 : error};  // a file system that keeps none
  }
  AttributesRead read;
  for (std::size_t start = 0; start < names.size();) {
    const std::size_t end = std::min(names.find('\0', start), names.size());
    const std::string attribute = names.substr(start, end - start);
    start = end + 1;
    if (attribute.empty()) continue;
    std::string value;
    const int error = readWhole(
        [&](char* bytes, std::size_t size) {
          return ::lgetxattr(path.c_str(), attribute.c_str(), bytes, size);
        },
        value);
    if (error == ENODATA) continue;  // removed since the list was read
    if (error != 0) return {{}, error};
    read.attributes.push_back({attribute, std::move(value)});
  }
  return read;
}

InodeFlagsRead PosixFileSystem::InodeFlags(const std::string& name) {
  // Opened without waiting and only as a regular file, like every open here: a named pipe or a
  // device put under the name since it was looked at is neither waited for nor asked.
  struct stat opened {};
  const int descriptor = OpenRegularDescriptor(Path(name), O_RDONLY | O_NOFOLLOW, opened);
  if (descriptor < 0) return {0, -descriptor};
  Descriptor fd(descriptor);
  return FlagsOfDescriptor(fd.get());
}

int PosixFileSystem::CheckWritable(const std::string& name) {
  if (::faccessat(AT_FDCWD, Path(name).c_str(), W_OK, AT_EACCESS) == 0) return 0;
  return errno == ENOENT ? 0 : errno;
}

int PosixFileSystem::Link(const std::string& existing, const std::string& newName) {
  return ::link(Path(existing).c_str(), Path(newName).c_str()) == 0 ? 0 : errno;
}

Opened<OutputFile> PosixFileSystem::CreateExclusive(const std::string& name,
                                                    std::optional<unsigned> permissionBits) {
  std::string path = Path(name);
  const int fd =
      OpenDescriptor(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, permissionBits ? 0600 : 0666);
  if (fd < 0) return {nullptr, -fd};
  auto file = std::make_unique<PosixOutputFile>(fd, directory_);
  if (permissionBits) {
    // The creation mode passes through the umask; fchmod gives the exact bits asked for, where
    // the file system keeps them.
    if (const int error = file->SetPermissionBits(*permissionBits);
        error != 0 && !IsNotKeptByFileSystem(error)) {
      file.reset();
      ::unlink(path.c_str());
      return {nullptr, error};
    }
  }
  return {std::move(file), 0};
}

Opened<OutputFile> PosixFileSystem::CreateAnonymous(const std::string& directory,
                                                    std::optional<unsigned> permissionBits) {
  const int fd =
      OpenDescriptor(Path(directory), O_TMPFILE | O_WRONLY, permissionBits ? 0600 : 0666);
  if (fd < 0) return {nullptr, -fd};
  auto file = std::make_unique<PosixOutputFile>(fd, directory_);
  if (permissionBits) {
    if (const int error = file->SetPermissionBits(*permissionBits);
        error != 0 && !IsNotKeptByFileSystem(error)) {
      return {nullptr, error};
    }
  }
  return {std::move(file), 0};
}

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(Path(from).c_str(), Path(to).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, Path(from).c_str(), AT_FDCWD, Path(to).c_str(), RENAME_NOREPLACE) ==
      0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system that cannot refuse to replace in the rename itself: look first. Only another
  // process creating `to` in between could be replaced.
  struct stat status {};
  if (::lstat(Path(to).c_str(), &status) == 0) return EEXIST;
  if (errno != ENOENT && errno != ENOTDIR) return errno;
  return Rename(from, to);
}

int PosixFileSystem::Remove(const std::string& name) {
  return ::unlink(Path(name).c_str()) == 0 ? 0 : errno;
}

int PosixFileSystem::SyncDirectory(const std::string& directory) {
  const int descriptor = OpenDescriptor(Path(directory), O_RDONLY | O_DIRECTORY);
  if (descriptor < 0) return -descriptor;
  Descriptor fd(descriptor);
  if (::fsync(fd.get()) != 0) return errno;
  return fd.Close();
}

DirectoryListing PosixFileSystem::ListDirectory(const std::string& directory) {
  DIR* stream = ::opendir(Path(directory).c_str());
  if (stream == nullptr) return {{}, errno};
  DirectoryListing listing;
  errno = 0;
  while (const dirent* entry = ::readdir(stream)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      listing.names.emplace_back(entry->d_name);
    }
  }
  const int error = errno;
  ::closedir(stream);
  if (error != 0) return {{}, error};
  return listing;
}

Opened<LockableFile> PosixFileSystem::OpenDirectoryForLocking(const std::string& name) {
  const int fd = OpenDescriptor(Path(name), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return {nullptr, -fd};
  return {std::make_unique<PosixLockableFile>(fd), 0};
}

Opened<LockableFile> PosixFileSystem::OpenFileForLocking(const std::string& name,
                                                         std::optional<unsigned> createBits) {
  const std::string path = Path(name);
  const int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK;
  if (createBits) {
    const int created =
        OpenDescriptor(path, flags | O_CREAT | O_EXCL, static_cast<mode_t>(*createBits));
    if (created >= 0) {
      // The umask may have taken some of the bits; a file that keeps fewer can still be locked.
      ::fchmod(created, static_cast<mode_t>(*createBits));
      return {std::make_unique<PosixLockableFile>(created), 0};
    }
    if (created != -EEXIST) return {nullptr, -created};
  }
  const int descriptor = OpenDescriptor(path, flags);
  if (descriptor < 0) return {nullptr, -descriptor};
  Descriptor fd(descriptor);
  struct stat opened {};
  if (const int error = RefusedUnlessRegular(fd.get(), opened)) return {nullptr, error};
  return {std::make_unique<PosixLockableFile>(fd.Release()), 0};
}

}  // namespace vantorel
