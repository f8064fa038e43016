#pragma once
// The small interface through which the loader and the save make every file operation, so that
// tests can put a failure at any step. Names are relative to the working directory. Every
// operation that fails throws FileError with the system's error number; the caller turns it
// into a Failure with its own location.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vantorel {

struct FileError {
  int error;  // an errno value
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to `size` bytes into `buffer`; returns how many, 0 at the end of the file.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // How many bytes reads would still give, where the system tells it without reading (a regular
  // file); nothing otherwise.
  virtual std::optional<std::uint64_t> BytesLeft() { return std::nullopt; }
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(std::string_view bytes) = 0;  // all of them, or FileError
  virtual void Sync() = 0;                         // flush to the disk (fsync)
  virtual void Close() = 0;                        // a failed close is a FileError too
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual std::unique_ptr<InputFile> OpenForReading(const std::string& name) = 0;
  virtual bool Exists(const std::string& name) = 0;
  // The permission bits of an existing file, or nothing when it does not exist.
  virtual std::optional<unsigned> PermissionBits(const std::string& name) = 0;
  // Fails (EACCES, EROFS) when `name` exists and this process may not write to it.
  virtual void CheckWritable(const std::string& name) = 0;
  // A second name for an existing file; fails (EEXIST) when `newName` exists.
  virtual void Link(const std::string& existing, const std::string& newName) = 0;
  // A new, empty file; fails (EEXIST) when `name` exists.
  virtual std::unique_ptr<OutputFile> CreateExclusive(const std::string& name,
                                                      unsigned permissionBits) = 0;
  // Moves `from` to `to`, replacing `to` in one step.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  // Moves `from` to `to` only when no file has the name `to`; fails (EEXIST) otherwise.
  virtual void RenameNoReplace(const std::string& from, const std::string& to) = 0;
  virtual void Remove(const std::string& name) = 0;
  // Makes the directory's entries (a rename, a new file) durable.
  virtual void SyncDirectory() = 0;
};

// The real file system; names are taken relative to `directory`.
class PosixFileSystem final : public FileSystem {
 public:
  explicit PosixFileSystem(std::string directory = ".") : directory_(std::move(directory)) {}
  std::unique_ptr<InputFile> OpenForReading(const std::string& name) override;
  bool Exists(const std::string& name) override;
  std::optional<unsigned> PermissionBits(const std::string& name) override;
  void CheckWritable(const std::string& name) override;
  void Link(const std::string& existing, const std::string& newName) override;
  std::unique_ptr<OutputFile> CreateExclusive(const std::string& name,
                                              unsigned permissionBits) override;
  void Rename(const std::string& from, const std::string& to) override;
  void RenameNoReplace(const std::string& from, const std::string& to) override;
  void Remove(const std::string& name) override;
  void SyncDirectory() override;

 private:
  std::string Path(const std::string& name) const;
  std::string directory_;
};

}  // namespace vantorel
