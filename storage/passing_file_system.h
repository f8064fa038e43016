/*
 * Hands on each call below with its arguments and its result unchanged, error numbers included, to
 * one inner file system fixed at construction. A derived class overrides the calls it answers
 * itself and reaches the inner one through inner_ for the rest. No state is kept here beyond that
 * reference, so wrappers can be stacked, each the inner one of the next.
 */
#pragma once
// A file system that passes every call on to another one: the base of a file system that
// answers a few calls, or a few names, itself.

#include <memory>
#include <optional>
#include <string>

#include "storage/file_system.h"

namespace vantorel {

// An override changes that one call alone, as the inner file system does not call back into the
// wrapper. A class that answers for a name therefore overrides every call that may meet the name:
// with OpenForReading alone, OpenForReadingNoFollow and Status would still tell of the inner file.
class PassingFileSystem : public FileSystem {
 public:
  // Takes no ownership: `inner` must outlive this object.
  explicit PassingFileSystem(FileSystem& inner) : inner_(inner) {}

  Opened<InputFile> OpenForReading(const std::string& name) override {
    return inner_.OpenForReading(name);
  }
  Opened<InputFile> OpenForReadingNoFollow(const std::string& name) override {
    return inner_.OpenForReadingNoFollow(name);
  }
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) override {
    return inner_.OpenForWriting(name);
  }
  std::optional<unsigned> PermissionBits(const std::string& name) override {
    return inner_.PermissionBits(name);
  }
  NameStatus Status(const std::string& name) override { return inner_.Status(name); }
  LinkText ReadLink(const std::string& name) override { return inner_.ReadLink(name); }
  AttributesRead ExtendedAttributes(const std::string& name) override {
    return inner_.ExtendedAttributes(name);
  }
  InodeFlagsRead InodeFlags(const std::string& name) override { return inner_.InodeFlags(name); }
  int CheckWritable(const std::string& name) override { return inner_.CheckWritable(name); }
  int Link(const std::string& existing, const std::string& newName) override {
    return inner_.Link(existing, newName);
  }
  Opened<OutputFile> CreateExclusive(const std::string& name,
                                     std::optional<unsigned> permissionBits) override {
    return inner_.CreateExclusive(name, permissionBits);
  }
  // TemporaryFile::Create chooses by this call's error number whether to go on to CreateExclusive,
  // so an override must keep such numbers meaningful.
  Opened<OutputFile> CreateAnonymous(const std::string& directory,
                                     std::optional<unsigned> permissionBits) override {
    return inner_.CreateAnonymous(directory, permissionBits);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return inner_.Rename(from, to);
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return inner_.RenameNoReplace(from, to);
  }
  int Remove(const std::string& name) override { return inner_.Remove(name); }
  int SyncDirectory(const std::string& directory) override {
    return inner_.SyncDirectory(directory);
  }
  DirectoryListing ListDirectory(const std::string& directory) override {
    return inner_.ListDirectory(directory);
  }
  Opened<LockableFile> OpenDirectoryForLocking(const std::string& name) override {
    return inner_.OpenDirectoryForLocking(name);
  }
  Opened<LockableFile> OpenFileForLocking(const std::string& name,
                                          std::optional<unsigned> createBits) override {
    return inner_.OpenFileForLocking(name, createBits);
  }
  Opened<HeldDirectory> OpenHeldDirectory(const std::string& name) override {
    return inner_.OpenHeldDirectory(name);
  }

 protected:
  FileSystem& inner_;
};

}  // namespace vantorel
