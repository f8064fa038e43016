#include "tests/support/fault_file_system.h"

#include <algorithm>
#include <cerrno>

namespace vantorel::testing {

namespace {

class FaultOutputFile final : public OutputFile {
 public:
  FaultOutputFile(FaultFileSystem& files, std::unique_ptr<OutputFile> inner, std::string name)
      : files_(files), inner_(std::move(inner)), name_(std::move(name)) {}

  void Write(std::string_view bytes) override {
    files_.writes.emplace_back(bytes);
    if (const auto* fault = files_.Enter(FileOperation::write, name_)) {
      std::size_t written = std::min(fault->bytesBefore, bytes.size());
      inner_->Write(bytes.substr(0, written));
      throw FileError{fault->error, written};
    }
    inner_->Write(bytes);
  }
  void Truncate(std::size_t size) override {
    files_.Check(FileOperation::truncate, name_ + " " + std::to_string(size));
    inner_->Truncate(size);
  }
  void Sync() override {
    files_.Check(FileOperation::sync, name_);
    inner_->Sync();
  }
  void Close() override {
    files_.Check(FileOperation::close, name_);
    inner_->Close();
  }
  void ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    files_.Check(FileOperation::changeOwner, name_ + " " + (owner ? std::to_string(*owner) : "-") +
                                                 ":" + std::to_string(group));
    inner_->ChangeOwner(owner, group);
  }
  void SetPermissionBits(unsigned bits) override {
    files_.Check(FileOperation::setPermissionBits, name_);
    inner_->SetPermissionBits(bits);
  }
  void LinkAs(const std::string& name) override {
    files_.Check(FileOperation::linkAs, name);
    inner_->LinkAs(name);
    name_ = name;
  }
  void SetExtendedAttribute(const ExtendedAttribute& attribute) override {
    files_.Check(FileOperation::setExtendedAttribute, name_ + " " + attribute.name);
    inner_->SetExtendedAttribute(attribute);
  }
  void SetInodeFlags(unsigned flags, unsigned which) override {
    files_.flagsSet.push_back({flags, which});
    files_.Check(FileOperation::setInodeFlags, name_);
    if ((flags & which & files_.refusedFlags) != 0) throw FileError{EPERM};
    if (!files_.pretendedFlags) inner_->SetInodeFlags(flags, which);
  }

 private:
  FaultFileSystem& files_;
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
};

}  // namespace

const char* OperationName(FileOperation operation) {
  switch (operation) {
    case FileOperation::openForReading:
      return "open";
    case FileOperation::openForWriting:
      return "open-for-writing";
    case FileOperation::permissionBits:
      return "permissions";
    case FileOperation::status:
      return "status";
    case FileOperation::readLink:
      return "read-link";
    case FileOperation::checkWritable:
      return "writable";
    case FileOperation::link:
      return "link";
    case FileOperation::createExclusive:
      return "create";
    case FileOperation::createAnonymous:
      return "create-anonymous";
    case FileOperation::write:
      return "write";
    case FileOperation::truncate:
      return "truncate";
    case FileOperation::sync:
      return "sync";
    case FileOperation::close:
      return "close";
    case FileOperation::changeOwner:
      return "change-owner";
    case FileOperation::setPermissionBits:
      return "set-permissions";
    case FileOperation::linkAs:
      return "link-as";
    case FileOperation::rename:
      return "rename";
    case FileOperation::renameNoReplace:
      return "rename-no-replace";
    case FileOperation::remove:
      return "remove";
    case FileOperation::syncDirectory:
      return "sync-directory";
    case FileOperation::listDirectory:
      return "list";
    case FileOperation::processExists:
      return "process-exists";
    case FileOperation::extendedAttributes:
      return "attributes";
    case FileOperation::setExtendedAttribute:
      return "set-attribute";
    case FileOperation::inodeFlags:
      return "flags";
    case FileOperation::setInodeFlags:
      return "set-flags";
    case FileOperation::openDirectoryForLocking:
      return "open-directory-for-locking";
    case FileOperation::openFileForLocking:
      return "open-file-for-locking";
  }
  return "?";
}

void FaultFileSystem::FailAt(FileOperation operation, int occurrence, int error,
                             std::size_t bytesBefore) {
  faults_.insert({operation, Fault{occurrence, error, bytesBefore}});
}

int FaultFileSystem::Count(FileOperation operation) const {
  auto it = counts_.find(operation);
  return it == counts_.end() ? 0 : it->second;
}

void FaultFileSystem::DoAt(FileOperation operation, int occurrence, std::function<void()> action) {
  actions_.emplace(operation, std::pair(occurrence, std::move(action)));
}

const FaultFileSystem::Fault* FaultFileSystem::Enter(FileOperation operation,
                                                     const std::string& detail) {
  int count = ++counts_[operation];
  log.push_back(std::string(OperationName(operation)) + (detail.empty() ? "" : " " + detail));
  auto [firstAction, lastAction] = actions_.equal_range(operation);
  for (auto it = firstAction; it != lastAction; ++it) {
    if (it->second.first == 0 || it->second.first == count) it->second.second();
  }
  auto [first, last] = faults_.equal_range(operation);
  for (auto it = first; it != last; ++it) {
    if (it->second.occurrence == 0 || it->second.occurrence == count) return &it->second;
  }
  return nullptr;
}

void FaultFileSystem::Check(FileOperation operation, const std::string& detail) {
  if (const auto* fault = Enter(operation, detail)) throw FileError{fault->error};
}

std::unique_ptr<InputFile> FaultFileSystem::OpenForReading(const std::string& name) {
  Check(FileOperation::openForReading, name);
  return inner_.OpenForReading(name);
}

std::unique_ptr<OutputFile> FaultFileSystem::OpenForWriting(const std::string& name) {
  Check(FileOperation::openForWriting, name);
  return std::make_unique<FaultOutputFile>(*this, inner_.OpenForWriting(name), name);
}

std::optional<FileStatus> FaultFileSystem::Status(const std::string& name) {
  Check(FileOperation::status, name);
  return inner_.Status(name);
}

std::string FaultFileSystem::ReadLink(const std::string& name) {
  Check(FileOperation::readLink, name);
  return inner_.ReadLink(name);
}

std::vector<ExtendedAttribute> FaultFileSystem::ExtendedAttributes(const std::string& name) {
  Check(FileOperation::extendedAttributes, name);
  return inner_.ExtendedAttributes(name);
}

unsigned FaultFileSystem::InodeFlags(const std::string& name) {
  Check(FileOperation::inodeFlags, name);
  return pretendedFlags ? *pretendedFlags : inner_.InodeFlags(name);
}

std::optional<unsigned> FaultFileSystem::PermissionBits(const std::string& name) {
  Check(FileOperation::permissionBits, name);
  return inner_.PermissionBits(name);
}

void FaultFileSystem::CheckWritable(const std::string& name) {
  Check(FileOperation::checkWritable, name);
  inner_.CheckWritable(name);
}

void FaultFileSystem::Link(const std::string& existing, const std::string& newName) {
  Check(FileOperation::link, existing + " " + newName);
  inner_.Link(existing, newName);
}

std::unique_ptr<OutputFile> FaultFileSystem::CreateExclusive(
    const std::string& name, std::optional<unsigned> permissionBits) {
  Check(FileOperation::createExclusive, name);
  return std::make_unique<FaultOutputFile>(*this, inner_.CreateExclusive(name, permissionBits),
                                           name);
}

std::unique_ptr<OutputFile> FaultFileSystem::CreateAnonymous(
    const std::string& directory, std::optional<unsigned> permissionBits) {
  Check(FileOperation::createAnonymous, directory);
  // Until it is named, the file goes by its directory in the log.
  return std::make_unique<FaultOutputFile>(*this, inner_.CreateAnonymous(directory, permissionBits),
                                           directory + "/");
}

void FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  Check(FileOperation::rename, from + " " + to);
  inner_.Rename(from, to);
}

void FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  Check(FileOperation::renameNoReplace, from + " " + to);
  inner_.RenameNoReplace(from, to);
}

void FaultFileSystem::Remove(const std::string& name) {
  Check(FileOperation::remove, name);
  inner_.Remove(name);
}

void FaultFileSystem::SyncDirectory(const std::string& directory) {
  Check(FileOperation::syncDirectory, directory);
  inner_.SyncDirectory(directory);
}

std::vector<std::string> FaultFileSystem::ListDirectory(const std::string& directory) {
  Check(FileOperation::listDirectory, directory);
  return inner_.ListDirectory(directory);
}

bool FaultFileSystem::ProcessExists(int pid) {
  Check(FileOperation::processExists, std::to_string(pid));
  return inner_.ProcessExists(pid);
}

std::unique_ptr<LockableFile> FaultFileSystem::OpenDirectoryForLocking(const std::string& name) {
  Check(FileOperation::openDirectoryForLocking, name);
  return inner_.OpenDirectoryForLocking(name);
}

std::unique_ptr<LockableFile> FaultFileSystem::OpenFileForLocking(
    const std::string& name, std::optional<unsigned> createBits) {
  Check(FileOperation::openFileForLocking, name);
  return inner_.OpenFileForLocking(name, createBits);
}

}  // namespace vantorel::testing
