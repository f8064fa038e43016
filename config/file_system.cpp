/*
 * Carries out the file operations with POSIX and Linux calls on names put after one directory. A
 * failed call mostly becomes a FileError holding errno, while a missing file or an unknown size is
 * given as an answer. Open files are held by Descriptor, which closes them on every way out. Sync
 * covers a file's bytes and SyncDirectory its name, so a replacement is durable only when the
 * caller syncs the new file before the rename and the directory after it.
 */
#include "config/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vantorel {

namespace {

// Must come straight after the failed call, before anything else can change errno.
[[noreturn]] void ThrowErrno() {
  throw FileError{errno};
}

// An open descriptor that is closed when its owner goes.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  // Two owners would close the same number twice, and the second close could hit a file opened
  // since.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    // An error is dropped here; whoever needs to know of it calls Close first.
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }

  // Closes now; the descriptor is gone whatever close reports (Linux frees it even on EINTR).
  void Close() {
    int fd = fd_;
    // Cleared before the close, so that the destructor does not close the number again when
    // ThrowErrno unwinds.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) ThrowErrno();
  }

 private:
  int fd_;
};

int Open(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    // O_CLOEXEC keeps the descriptor from programs started by exec; `mode` counts only with
    // O_CREAT.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) ThrowErrno();
  return fd;
}

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_.get(), buffer, size);
      if (n >= 0) return static_cast<std::size_t>(n);
      if (errno != EINTR) ThrowErrno();
    }
  }

  std::optional<std::uint64_t> BytesLeft() override {
    struct stat status {};
    // st_size tells the length of the content only for a regular file, so a pipe or device gives
    // nothing.
    if (::fstat(fd_.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // Moving by 0 from the current place reports the offset and leaves it unchanged.
    const off_t offset = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (offset < 0) return std::nullopt;
    // A file cut short since it was read, say to 100 bytes with the offset at 150, gives 0 and not
    // a huge unsigned number.
    return offset < status.st_size ? static_cast<std::uint64_t>(status.st_size - offset) : 0;
  }

 private:
  Descriptor fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  explicit PosixOutputFile(int fd) : fd_(fd) {}

  void Write(std::string_view bytes) override {
    // A write may take only part: if 4 of 10 bytes go out, the next round writes the other 6.
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno();
      }
      // Without this, a write that takes nothing would repeat for ever.
      if (n == 0) throw FileError{ENOSPC};
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void Sync() override {
    if (::fsync(fd_.get()) != 0) ThrowErrno();
  }

  void Close() override { fd_.Close(); }

 private:
  Descriptor fd_;
};

std::optional<struct stat> Status(const std::string& path) {
  struct stat status {};
  // lstat does not follow a link, so a link whose target is missing still counts as an existing
  // name.
  if (::lstat(path.c_str(), &status) == 0) return status;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  ThrowErrno();
}

}  // namespace

std::string PosixFileSystem::Path(const std::string& name) const {
  return directory_ + "/" + name;
}

std::unique_ptr<InputFile> PosixFileSystem::OpenForReading(const std::string& name) {
  // Without O_NONBLOCK a FIFO under the name would hold the start up for ever; on a regular
  // file the flag changes nothing.
  return std::make_unique<PosixInputFile>(Open(Path(name), O_RDONLY | O_NONBLOCK));
}

bool PosixFileSystem::Exists(const std::string& name) {
  return Status(Path(name)).has_value();
}

std::optional<unsigned> PosixFileSystem::PermissionBits(const std::string& name) {
  struct stat status {};
  // stat follows links, so the bits are the target's; the mask drops the file type, 0100644 giving
  // 0644.
  if (::stat(Path(name).c_str(), &status) == 0) return status.st_mode & 07777;
  if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
  ThrowErrno();
}

void PosixFileSystem::CheckWritable(const std::string& name) {
  // AT_EACCESS asks for the effective user, the one an open is judged by, where the default is the
  // real user.
  if (::faccessat(AT_FDCWD, Path(name).c_str(), W_OK, AT_EACCESS) == 0) return;
  if (errno == ENOENT) return;
  ThrowErrno();
}

void PosixFileSystem::Link(const std::string& existing, const std::string& newName) {
  if (::link(Path(existing).c_str(), Path(newName).c_str()) != 0) ThrowErrno();
}

std::unique_ptr<OutputFile> PosixFileSystem::CreateExclusive(const std::string& name,
                                                             unsigned permissionBits) {
  std::string path = Path(name);
  // 0600 keeps other users out until the bits asked for are set.
  int fd = Open(path, O_WRONLY | O_CREAT | O_EXCL, 0600);
  // The creation mode passes through the umask; fchmod gives the exact bits asked for.
  if (::fchmod(fd, static_cast<mode_t>(permissionBits & 07777)) != 0) {
    // Saved because close and unlink may overwrite errno.
    int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    throw FileError{error};
  }
  return std::make_unique<PosixOutputFile>(fd);
}

void PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (::rename(Path(from).c_str(), Path(to).c_str()) != 0) ThrowErrno();
}

void PosixFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, Path(from).c_str(), AT_FDCWD, Path(to).c_str(), RENAME_NOREPLACE) ==
      0) {
    return;
  }
  // These two say that the flag or the call is not supported; other errors, EEXIST among them, are
  // final.
  if (errno != EINVAL && errno != ENOSYS) ThrowErrno();
  // A file system that cannot refuse to replace in the rename itself: look first. Only another
  // process creating `to` in between could be replaced.
  if (Exists(to)) throw FileError{EEXIST};
  Rename(from, to);
}

void PosixFileSystem::Remove(const std::string& name) {
  if (::unlink(Path(name).c_str()) != 0) ThrowErrno();
}

void PosixFileSystem::SyncDirectory() {
  Descriptor directory(Open(directory_, O_RDONLY | O_DIRECTORY));
  if (::fsync(directory.get()) != 0) ThrowErrno();
  // Closed by hand so that an error is thrown; if fsync throws, the destructor closes it.
  directory.Close();
}

}  // namespace vantorel
