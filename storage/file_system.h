#pragma once
// The small interface through which the loader and the save make every file operation, so that
// tests can put a failure at any step. Names are relative to the working directory (a name that
// begins with "/" stands for itself).
//
// An operation whose failure is a routine outcome (a name taken, a file not there, a right
// refused, a feature the file system lacks) gives that failure as a value: the system's error
// number, 0 on success, or a record that holds it beside what the operation gives; the caller
// decides, and no run pays for an exception on its ordinary way. Every other operation that fails
// (reading, writing, syncing, closing) throws FileError with the system's error number, and the
// caller turns it into a Failure with its own location; FileErrorOf gives it as a value. A caller
// to whom a routine failure is none takes it as an exception through ThrowIfFailed or Required.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantorel {

struct FileError {
  int error;                // an errno value
  std::size_t written = 0;  // for a failed Write: how many of its bytes reached the file
};

// Errors by which a file system says that it cannot give a file what it is asked to keep (a mode,
// an owner, an extended attribute): it has no such operation (ENOSYS, EOPNOTSUPP), or refuses it
// for the files it keeps (EPERM, as for the file's own owner). The file then has what the file
// system gives every file.
inline bool IsNotKeptByFileSystem(int error) {
  return error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == EPERM;
}

// Errors by which a file system says that it offers no sync of a directory.
inline bool HasNoDirectorySync(int error) {
  return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// Throws FileError for an error number that is not 0.
inline void ThrowIfFailed(int error) {
  if (error != 0) throw FileError{error};
}

// The FileError that `action` throws, or nothing where it throws none: for a caller that takes
// the failure of an operation that throws as a value.
template <typename Action>
std::optional<FileError> FileErrorOf(Action&& action) {
  try {
    action();
    return std::nullopt;
  } catch (const FileError& error) {
    return error;
  }
}

// What an operation whose failure is routine opened or made: the file, or none and the error
// number with which it failed.
template <typename File>
struct [[nodiscard]] Opened {
  std::unique_ptr<File> file;
  int error = 0;  // an errno value; 0 where `file` is there
};

// The file opened, or FileError with the reason it was not.
template <typename File>
std::unique_ptr<File> Required(Opened<File> opened) {
  ThrowIfFailed(opened.error);
  return std::move(opened.file);
}

enum class FileKind { regular, directory, symbolicLink, namedPipe, socket, device, other };

// What the file system tells of one name, the name itself when it is a symbolic link.
struct FileStatus {
  FileKind kind = FileKind::regular;
  unsigned permissionBits = 0;  // the mode's low twelve bits
  unsigned long links = 1;      // how many names the file has
  unsigned owner = 0;           // user id
  unsigned group = 0;           // group id
  std::uint64_t device = 0;     // the device and inode: which file it is
  std::uint64_t inode = 0;
  bool operator==(const FileStatus&) const = default;
};

// One extended attribute of a file: a name such as "user.origin", "system.posix_acl_access"
// (a POSIX ACL) or "security.selinux" (a security label), and its bytes.
struct ExtendedAttribute {
  std::string name;
  std::string value;
  bool operator==(const ExtendedAttribute&) const = default;
};

// Inode flags that Linux keeps for a file (FS_IOC_GETFLAGS; lsattr shows them by the letter
// given here, chattr sets them), with the system's own values.
constexpr unsigned secureDeletionFlag = 0x00000001;  // s
constexpr unsigned undeletableFlag = 0x00000002;     // u
constexpr unsigned compressFlag = 0x00000004;        // c
constexpr unsigned synchronousFlag = 0x00000008;     // S
constexpr unsigned immutableFlag = 0x00000010;       // i
constexpr unsigned appendOnlyFlag = 0x00000020;      // a
constexpr unsigned noDumpFlag = 0x00000040;          // d
constexpr unsigned noAccessTimeFlag = 0x00000080;    // A
constexpr unsigned noCompressFlag = 0x00000400;      // m
constexpr unsigned encryptedFlag = 0x00000800;       // E
constexpr unsigned journalDataFlag = 0x00004000;     // j
constexpr unsigned noTailMergeFlag = 0x00008000;     // t
constexpr unsigned extentsFlag = 0x00080000;         // e
constexpr unsigned verityFlag = 0x00100000;          // V
constexpr unsigned noCopyOnWriteFlag = 0x00800000;   // C
constexpr unsigned directAccessFlag = 0x02000000;    // x
constexpr unsigned inlineDataFlag = 0x10000000;      // N
constexpr unsigned projectInheritFlag = 0x20000000;  // P
constexpr unsigned casefoldFlag = 0x40000000;        // F

// What looking at a name gives: what stands under it, nothing where no file has it; or, where
// that cannot be told (a directory on the way that may not be searched), the error number.
struct [[nodiscard]] NameStatus {
  std::optional<FileStatus> status;
  int error = 0;
};

// What reading a link, a file's extended attributes, its inode flags or a directory's names
// gives: the values, or the error number with which it failed (0 where it did not).
struct [[nodiscard]] LinkText {
  std::string text;
  int error = 0;
};
struct [[nodiscard]] AttributesRead {
  std::vector<ExtendedAttribute> attributes;
  int error = 0;
};
struct [[nodiscard]] InodeFlagsRead {
  unsigned flags = 0;
  int error = 0;
};
struct [[nodiscard]] DirectoryListing {
  std::vector<std::string> names;
  int error = 0;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer`; returns how many, 0 at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // How many bytes reads would still give, where the system tells it without reading (a regular
  // file, by its size as it was opened: what is added later is no part of it); nothing otherwise.
  virtual std::optional<std::uint64_t> BytesLeft() { return std::nullopt; }
  // What is open (its kind, owner, device and inode), whatever its name has become since;
  // nothing where the system does not tell it.
  virtual std::optional<FileStatus> Status() { return std::nullopt; }
};

// An operation that a file or file system cannot make fails with EOPNOTSUPP unless it says
// otherwise; files kept in memory need only the first operations. The operations that give an
// int give the error number, 0 where they succeed.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // All of them, or FileError telling how many were written before the failure.
  virtual void Write(std::string_view bytes) = 0;
  virtual void Sync() = 0;   // flush to the disk (fsync)
  virtual void Close() = 0;  // a failed close is a FileError too
  // Cuts (or extends) the file to `size` bytes.
  virtual void Truncate(std::size_t size);

  // Gives the file this owner (none: keep it) and group; EPERM where not allowed.
  [[nodiscard]] virtual int ChangeOwner(std::optional<unsigned> owner, unsigned group);
  [[nodiscard]] virtual int SetPermissionBits(unsigned bits);
  // Gives a file made by CreateAnonymous its first name; EEXIST when the name is taken.
  [[nodiscard]] virtual int LinkAs(const std::string& name);
  // Sets one extended attribute, replacing one of that name.
  [[nodiscard]] virtual int SetExtendedAttribute(const ExtendedAttribute& attribute);
  // The value of the file's extended attribute `name`; nothing where it has none or it cannot be
  // read.
  virtual std::optional<std::string> ExtendedAttributeValue(const std::string& name);
  // Gives the inode flags in `which` the values they have in `flags`, leaving the others as the
  // file has them; changes nothing where the file has them so already.
  [[nodiscard]] virtual int SetInodeFlags(unsigned flags, unsigned which);
  // What the file is now (its owner, group and permission bits among it), where the system tells
  // it; nothing otherwise.
  virtual std::optional<FileStatus> Status();
};

// A directory or file held open for its advisory lock, which lasts, once taken, until the object
// goes or the process ends, whichever way it ends.
class LockableFile {
 public:
  virtual ~LockableFile() = default;
  // Takes the exclusive lock without waiting: 0 when taken, EWOULDBLOCK when another holds it,
  // another error number where the file cannot be locked at all (a file system without locks).
  [[nodiscard]] virtual int TryLock() = 0;
  // What is open (its kind, permission bits, device and inode); nothing where the system does
  // not tell it.
  virtual std::optional<FileStatus> Status() = 0;
  // The process that holds the lock, where the system tells it.
  virtual std::optional<int> Holder() { return std::nullopt; }
};

// A directory held open: the names given are taken in it, whatever becomes of the directory's
// own name meanwhile, and no symbolic link under them is followed.
struct [[nodiscard]] WholeFile {
  std::string bytes;
  FileStatus status;
  std::int64_t modified = 0;  // the modification time, in seconds since 1970 (UTC)
  int error = 0;
};

class HeldDirectory {
 public:
  virtual ~HeldDirectory() = default;
  // The directory itself.
  virtual std::optional<FileStatus> Status() = 0;
  virtual DirectoryListing List() = 0;
  virtual NameStatus StatusOf(const std::string& name) = 0;
  // The whole of the regular file `name`, read through one descriptor that its status is taken
  // from: ELOOP for a link, EISDIR for a directory, EPERM for anything else, EFBIG beyond `most`
  // bytes. Opening never waits.
  virtual WholeFile ReadFile(const std::string& name, std::size_t most) = 0;
  // A new, empty file with `permissionBits` less the umask; EEXIST when `name` is taken (a link
  // too).
  virtual Opened<OutputFile> CreateExclusive(const std::string& name, unsigned permissionBits) = 0;
  // Moves `from` to `to` in this directory only when no file has the name `to`; EEXIST otherwise.
  [[nodiscard]] virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual int Remove(const std::string& name) = 0;
  [[nodiscard]] virtual int MakeDirectory(const std::string& name, unsigned permissionBits) = 0;
  // The directory `name` in this one, held open; ELOOP or ENOTDIR where it is none.
  virtual Opened<HeldDirectory> OpenDirectory(const std::string& name) = 0;
  // The directory's own owner and group, and its permission bits.
  [[nodiscard]] virtual int ChangeOwner(std::optional<unsigned> owner, unsigned group) = 0;
  [[nodiscard]] virtual int SetPermissionBits(unsigned bits) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // ---- Operations that throw FileError when they fail ----

  // An existing regular file opened for writing from its start, neither created nor emptied.
  virtual std::unique_ptr<OutputFile> OpenForWriting(const std::string& name);
  // The permission bits of an existing file (a link followed), or nothing when it does not exist.
  virtual std::optional<unsigned> PermissionBits(const std::string& name) = 0;

  // ---- Operations that give their failure as a value ----

  // Only a regular file is opened: a missing one is ENOENT, a directory EISDIR, anything else (a
  // device, a named pipe, a socket) EPERM, and opening never waits.
  virtual Opened<InputFile> OpenForReading(const std::string& name) = 0;
  // The same for the file under `name` itself: a symbolic link there is not followed (ELOOP).
  // The open file tells what it is, so that a caller can refuse a file that is not whose it
  // should be without a look at the name that another process may change in between.
  virtual Opened<InputFile> OpenForReadingNoFollow(const std::string& name);
  // The name itself (a link not followed).
  virtual NameStatus Status(const std::string& name);
  // The text of the symbolic link `name`; EINVAL where it is no link.
  virtual LinkText ReadLink(const std::string& name);
  // The extended attributes of `name` (a link not followed); none, and no error, where the file
  // system keeps none.
  virtual AttributesRead ExtendedAttributes(const std::string& name);
  // The inode flags of the regular file `name` (a link not followed); ENOTTY (or EOPNOTSUPP,
  // EINVAL) where the file system keeps none.
  virtual InodeFlagsRead InodeFlags(const std::string& name);
  // EACCES or EROFS when `name` exists and this process may not write to it; 0 otherwise.
  [[nodiscard]] virtual int CheckWritable(const std::string& name) = 0;
  // A second name for an existing file; EEXIST when `newName` exists.
  [[nodiscard]] virtual int Link(const std::string& existing, const std::string& newName) = 0;
  // A new, empty file; EEXIST when `name` exists. It gets exactly `permissionBits`, or without
  // them what the system gives a new file (0666 less the umask); on a file system that keeps no
  // permission bits of its own (IsNotKeptByFileSystem), what it gives every file.
  virtual Opened<OutputFile> CreateExclusive(const std::string& name,
                                             std::optional<unsigned> permissionBits) = 0;
  // A new file in `directory` that has no name until LinkAs gives it one; a file system that
  // keeps no such files refuses it with EOPNOTSUPP (or EISDIR, EINVAL on older systems).
  virtual Opened<OutputFile> CreateAnonymous(const std::string& directory,
                                             std::optional<unsigned> permissionBits);
  // Moves `from` to `to`, replacing `to` in one step.
  [[nodiscard]] virtual int Rename(const std::string& from, const std::string& to) = 0;
  // Moves `from` to `to` only when no file has the name `to`; EEXIST otherwise.
  [[nodiscard]] virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  [[nodiscard]] virtual int Remove(const std::string& name) = 0;
  // Makes the entries of `directory` (a rename, a new file) durable; HasNoDirectorySync tells the
  // errors of a file system that offers no such sync.
  [[nodiscard]] virtual int SyncDirectory(const std::string& directory) = 0;
  // The names in `directory`, "." and ".." left out, in no particular order.
  virtual DirectoryListing ListDirectory(const std::string& directory);
  // The directory `name`, its links followed, opened for its lock.
  virtual Opened<LockableFile> OpenDirectoryForLocking(const std::string& name);
  // The regular file `name` opened for its lock; a link under the name is not followed (ELOOP)
  // and anything but a regular file is refused (EISDIR for a directory, EPERM otherwise). With
  // `createBits` a missing file is made first, with exactly those bits; without them a missing
  // file is ENOENT.
  virtual Opened<LockableFile> OpenFileForLocking(const std::string& name,
                                                  std::optional<unsigned> createBits);
  // The directory `name`, its links followed, held open; ENOSYS where this file system holds
  // none (files kept in memory).
  virtual Opened<HeldDirectory> OpenHeldDirectory(const std::string& name);
};

// A name with its symbolic links followed to the end, and what stands there (nothing when the
// last link points to no file); or, where they cannot be followed, the error number: ELOOP for
// links that go round, or why a name on the way could not be looked at or read.
struct [[nodiscard]] ResolvedName {
  std::string name;
  std::optional<FileStatus> status;
  int error = 0;
};
ResolvedName FollowLinks(FileSystem& files, std::string name);

// The real file system; names are taken relative to `directory`.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".") : directory_(std::move(directory)) {}
  Opened<InputFile> OpenForReading(const std::string& name) override;
  Opened<InputFile> OpenForReadingNoFollow(const std::string& name) override;
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) override;
  std::optional<unsigned> PermissionBits(const std::string& name) override;
  NameStatus Status(const std::string& name) override;
  LinkText ReadLink(const std::string& name) override;
  AttributesRead ExtendedAttributes(const std::string& name) override;
  InodeFlagsRead InodeFlags(const std::string& name) override;
  int CheckWritable(const std::string& name) override;
  int Link(const std::string& existing, const std::string& newName) override;
  Opened<OutputFile> CreateExclusive(const std::string& name,
                                     std::optional<unsigned> permissionBits) override;
  Opened<OutputFile> CreateAnonymous(const std::string& directory,
                                     std::optional<unsigned> permissionBits) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  int SyncDirectory(const std::string& directory) override;
  DirectoryListing ListDirectory(const std::string& directory) override;
  Opened<LockableFile> OpenDirectoryForLocking(const std::string& name) override;
  Opened<LockableFile> OpenFileForLocking(const std::string& name,
                                          std::optional<unsigned> createBits) override;
  Opened<HeldDirectory> OpenHeldDirectory(const std::string& name) override;

 private:
  std::string Path(const std::string& name) const;
  std::string directory_;
};

}  // namespace vantorel
