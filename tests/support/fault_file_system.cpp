#include "tests/support/fault_file_system.h"

namespace vantorel::testing {

namespace {

class FaultOutputFile final : public OutputFile {
 public:
  FaultOutputFile(FaultFileSystem& files, std::unique_ptr<OutputFile> inner, std::string name)
      : files_(files), inner_(std::move(inner)), name_(std::move(name)) {}

  void Write(std::string_view bytes) override {
    files_.writes.emplace_back(bytes);
    if (const auto* fault = files_.Enter(FileOperation::write, name_)) {
      inner_->Write(bytes.substr(0, fault->bytesBefore));
      throw FileError{fault->error};
    }
    inner_->Write(bytes);
  }
  void Sync() override {
    files_.Check(FileOperation::sync, name_);
    inner_->Sync();
  }
  void Close() override {
    files_.Check(FileOperation::close, name_);
    inner_->Close();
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
    case FileOperation::exists:
      return "exists";
    case FileOperation::permissionBits:
      return "permissions";
    case FileOperation::checkWritable:
      return "writable";
    case FileOperation::link:
      return "link";
    case FileOperation::createExclusive:
      return "create";
    case FileOperation::write:
      return "write";
    case FileOperation::sync:
      return "sync";
    case FileOperation::close:
      return "close";
    case FileOperation::rename:
      return "rename";
    case FileOperation::renameNoReplace:
      return "rename-no-replace";
    case FileOperation::remove:
      return "remove";
    case FileOperation::syncDirectory:
      return "sync-directory";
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

const FaultFileSystem::Fault* FaultFileSystem::Enter(FileOperation operation,
                                                     const std::string& detail) {
  int count = ++counts_[operation];
  log.push_back(std::string(OperationName(operation)) + (detail.empty() ? "" : " " + detail));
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

bool FaultFileSystem::Exists(const std::string& name) {
  Check(FileOperation::exists, name);
  return inner_.Exists(name);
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

std::unique_ptr<OutputFile> FaultFileSystem::CreateExclusive(const std::string& name,
                                                             unsigned permissionBits) {
  Check(FileOperation::createExclusive, name);
  return std::make_unique<FaultOutputFile>(*this, inner_.CreateExclusive(name, permissionBits),
                                           name);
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

void FaultFileSystem::SyncDirectory() {
  Check(FileOperation::syncDirectory, "");
  inner_.SyncDirectory();
}

}  // namespace vantorel::testing
