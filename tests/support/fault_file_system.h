#pragma once
// A file system that passes every operation on to another one, keeps a log of them, and makes
// chosen calls fail with a chosen error number.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/file_system.h"

namespace vantorel::testing {

enum class FileOperation {
  openForReading,
  openForWriting,
  permissionBits,
  status,
  readLink,
  checkWritable,
  link,
  createExclusive,
  createAnonymous,
  write,
  truncate,
  sync,
  close,
  changeOwner,
  setPermissionBits,
  linkAs,
  rename,
  renameNoReplace,
  remove,
  syncDirectory,
  listDirectory,
  extendedAttributes,
  setExtendedAttribute,
  inodeFlags,
  setInodeFlags,
  openDirectoryForLocking,
  openFileForLocking,
  openHeldDirectory,
  // The calls of a held directory (and of one opened in it), each named as its directory's path
  // and the name given.
  heldStatus,
  heldList,
  heldStatusOf,
  heldReadFile,
  heldCreateExclusive,
  heldRenameNoReplace,
  heldRemove,
  heldMakeDirectory,
  heldOpenDirectory,
  heldChangeOwner,  // the directory's, and a file's made in it
  heldSetPermissionBits,
  // A file made in a held directory: its writes, cut, sync and close (its links, attributes and
  // flags are those of any file).
  heldWrite,
  heldTruncate,
  heldSync,
  heldClose,
};

const char* OperationName(FileOperation operation);

// The error number of the FileError that `step` throws, or 0 where it throws none: for the
// operations that fail by throwing.
template <typename Step>
int ThrownError(Step step) {
  try {
    step();
    return 0;
  } catch (const FileError& error) {
    return error.error;
  }
}

class FaultFileSystem final : public FileSystem {
 public:
  explicit FaultFileSystem(FileSystem& inner) : inner_(inner) {}

  // Call number `occurrence` (from 1; 0 for every call) of `operation` fails with `error`. A
  // failing write first passes on its first `bytesBefore` bytes, as a full disk does. Every call
  // of setPermissionBits failing stands for a file system that keeps no modes: a file made with
  // permission bits keeps the 0600 that it is created with.
  void FailAt(FileOperation operation, int occurrence, int error, std::size_t bytesBefore = 0);
  // Call number `occurrence` (from 1; 0 for every call) of `operation` first runs `action`, as
  // another process would act while the call is under way.
  void DoAt(FileOperation operation, int occurrence, std::function<void()> action);

  int Count(FileOperation operation) const;
  // One entry per call that reached this file system: the operation's name and its file names.
  std::vector<std::string> log;
  // The bytes of every write call, in order, failing ones included.
  std::vector<std::string> writes;
  // The log's entry of every call that the inner file system (or a file it made) answered by
  // throwing FileError, with the error number: none on a run's routine way.
  std::vector<std::string> thrown;

  // Where set, the inode flags that every file is said to have, flags that no file system here
  // would give (encryption, verity) among them; the flags set on a file are then only recorded.
  std::optional<unsigned> pretendedFlags;
  // A SetInodeFlags call that would set one of these fails with EPERM, as for a flag that only a
  // privileged user may set.
  unsigned refusedFlags = 0;
  struct FlagsSet {
    unsigned flags;
    unsigned which;
    bool operator==(const FlagsSet&) const = default;
  };
  // Every SetInodeFlags call, in order, failing ones included.
  std::vector<FlagsSet> flagsSet;

  Opened<InputFile> OpenForReading(const std::string& name) override;
  // Counted, logged and failed as OpenForReading.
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
  // The inner file system's directory, each of its calls (and those of the directories opened in
  // it and of the files made there) logged and failed as the held operations.
  Opened<HeldDirectory> OpenHeldDirectory(const std::string& name) override;

  struct Fault {
    int occurrence;
    int error;
    std::size_t bytesBefore;
  };
  // Counts and logs one call; gives the fault set for it, or nullptr when it goes ahead.
  const Fault* Enter(FileOperation operation, const std::string& detail);
  // The same, throwing FileError when a fault is set: for the operations that throw.
  void Check(FileOperation operation, const std::string& detail);
  // The same, giving the fault's error number, or 0: for the operations that give their failure
  // as a value.
  int ErrorAt(FileOperation operation, const std::string& detail);
  // Runs `call`, a call just logged and passed on to the inner file system or to a file it made;
  // one that throws FileError is noted in `thrown`.
  template <typename Call>
  auto Passed(Call call) -> decltype(call()) {
    try {
      return call();
    } catch (const FileError& error) {
      thrown.push_back(log.back() + ": " + std::to_string(error.error));
      throw;
    }
  }

 private:
  // The bits that a new file asked to have `asked` gets from the inner file system.
  std::optional<unsigned> BitsOfNewFile(std::optional<unsigned> asked) const;

  FileSystem& inner_;
  std::map<FileOperation, int> counts_;
  std::multimap<FileOperation, Fault> faults_;
  std::multimap<FileOperation, std::pair<int, std::function<void()>>> actions_;
};

}  // namespace vantorel::testing
