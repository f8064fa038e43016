/*
 * Puts a counting, logging and failing layer in front of an inner file system. A call first goes
 * through Enter, mostly by way of ErrorAt or Check, which counts it, logs it, runs the actions set
 * for it and looks for a fault; without a fault the call is forwarded inside Passed. Output files
 * and held directories are handed out in wrappers that refer back to the same FaultFileSystem, so
 * they share its counts, log and faults and must not outlive it. Occurrences are counted from the
 * construction of the file system, so a fault set late has to allow for the calls already made.
 */
#include "tests/support/fault_file_system.h"

#include <algorithm>
#include <cerrno>

#include "storage/path_name.h"

namespace vantorel::testing {

namespace {

// The operations by which the calls of a file made are logged and failed.
struct OutputOperations {
  FileOperation write;
  FileOperation truncate;
  FileOperation sync;
  FileOperation close;
  FileOperation changeOwner;
  FileOperation setPermissionBits;
};
constexpr OutputOperations fileOperations{
    FileOperation::write, FileOperation::truncate,    FileOperation::sync,
    FileOperation::close, FileOperation::changeOwner, FileOperation::setPermissionBits};
// The two tables differ only in the operation a call is counted as, so a test can fail the sync of
// a file made in a held directory (heldSync) without touching the count of the other syncs.
constexpr OutputOperations heldFileOperations{
    FileOperation::heldWrite, FileOperation::heldTruncate,    FileOperation::heldSync,
    FileOperation::heldClose, FileOperation::heldChangeOwner, FileOperation::heldSetPermissionBits};

// An output file in front of an inner one that it owns. Calls that can be failed ask files_ first,
// under the operation from operations_ or a fixed one, and reach the inner file only when no fault
// is set.
class FaultOutputFile final : public OutputFile {
 public:
  FaultOutputFile(FaultFileSystem& files, std::unique_ptr<OutputFile> inner, std::string name,
                  const OutputOperations& operations = fileOperations)
      : files_(files), inner_(std::move(inner)), name_(std::move(name)), operations_(operations) {}

  void Write(std::string_view bytes) override {
    // Recorded before the fault is looked up, and whole, so that `writes` also holds the bytes
    // that a failing write did not pass on.
    files_.writes.emplace_back(bytes);
    if (const auto* fault = files_.Enter(operations_.write, name_)) {
      // With bytesBefore 10, a write of 4 bytes passes on 4 and a write of 25 passes on 10. Both
      // then throw, and the error carries the number of bytes that went through.
      std::size_t written = std::min(fault->bytesBefore, bytes.size());
      // If the inner file throws here, its own FileError leaves Write in place of the chosen one.
      files_.Passed([&] { inner_->Write(bytes.substr(0, written)); });
      throw FileError{fault->error, written};
    }
    files_.Passed([&] { inner_->Write(bytes); });
  }
  void Truncate(std::size_t size) override {
    // The size is part of the log entry: a cut of A.TXT to 12 bytes is logged as "truncate A.TXT
    // 12".
    files_.Check(operations_.truncate, name_ + " " + std::to_string(size));
    files_.Passed([&] { inner_->Truncate(size); });
  }
  void Sync() override {
    files_.Check(operations_.sync, name_);
    files_.Passed([&] { inner_->Sync(); });
  }
  void Close() override {
    // A fault throws before the inner file is closed, and inner_ then keeps it until this object
    // is destroyed.
    files_.Check(operations_.close, name_);
    files_.Passed([&] { inner_->Close(); });
  }
  int ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    // An owner that is not given is logged as "-": group 100 alone reads "-:100", and with owner 0
    // it reads "0:100".
    if (const int error = files_.ErrorAt(
            operations_.changeOwner,
            name_ + " " + (owner ? std::to_string(*owner) : "-") + ":" + std::to_string(group))) {
      return error;
    }
    return files_.Passed([&] { return inner_->ChangeOwner(owner, group); });
  }
  int SetPermissionBits(unsigned bits) override {
    if (const int error = files_.ErrorAt(operations_.setPermissionBits, name_)) return error;
    return files_.Passed([&] { return inner_->SetPermissionBits(bits); });
  }
  int LinkAs(const std::string& name) override {
    // Logged by the new name and not by name_, and counted as linkAs whichever table the file was
    // made with.
    if (const int error = files_.ErrorAt(FileOperation::linkAs, name)) return error;
    const int error = files_.Passed([&] { return inner_->LinkAs(name); });
    // From here on the file is logged by its new name. After a failure it keeps the old one, since
    // it was not linked.
    if (error == 0) name_ = name;
    return error;
  }
  int SetExtendedAttribute(const ExtendedAttribute& attribute) override {
    if (const int error =
            files_.ErrorAt(FileOperation::setExtendedAttribute, name_ + " " + attribute.name)) {
      return error;
    }
    return files_.Passed([&] { return inner_->SetExtendedAttribute(attribute); });
  }
  // This query and Status below go straight to the inner file. They are neither counted nor
  // logged, so they shift no occurrence.
  std::optional<std::string> ExtendedAttributeValue(const std::string& name) override {
    return inner_->ExtendedAttributeValue(name);
  }
  std::optional<FileStatus> Status() override { return inner_->Status(); }
  // The answers are tried in a fixed order: a fault set for the call, then refusedFlags, then
  // pretendedFlags, and last the inner file. A refused flag therefore fails with EPERM even while
  // flags are pretended.
  int SetInodeFlags(unsigned flags, unsigned which) override {
    files_.flagsSet.push_back({flags, which});
    if (const int error = files_.ErrorAt(FileOperation::setInodeFlags, name_)) return error;
    // Only a flag that is being set is refused. With refusedFlags 0x20, flags 0x20 and which 0x20
    // fail, while flags 0 and which 0x20, which clears it, go ahead.
    if ((flags & which & files_.refusedFlags) != 0) return EPERM;
    // Success without a change: InodeFlags goes on giving pretendedFlags, and only flagsSet and
    // the log show that the call was made.
    if (files_.pretendedFlags) return 0;
    return files_.Passed([&] { return inner_->SetInodeFlags(flags, which); });
  }

 private:
  FaultFileSystem& files_;
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
  OutputOperations operations_;
};

// A directory held open by the inner file system, its calls logged and failed under `name`, the
// path it was opened by.
class FaultHeldDirectory final : public HeldDirectory {
 public:
  FaultHeldDirectory(FaultFileSystem& files, std::unique_ptr<HeldDirectory> inner, std::string name)
      : files_(files), inner_(std::move(inner)), name_(std::move(name)) {}

  std::optional<FileStatus> Status() override {
    // The result has no room for an error number, so a fault shows only as a missing status,
    // whatever number was set.
    if (files_.ErrorAt(FileOperation::heldStatus, name_) != 0) return std::nullopt;
    return files_.Passed([&] { return inner_->Status(); });
  }
  DirectoryListing List() override {
    if (const int error = files_.ErrorAt(FileOperation::heldList, name_)) return {{}, error};
    return files_.Passed([&] { return inner_->List(); });
  }
  NameStatus StatusOf(const std::string& name) override {
    if (const int error = files_.ErrorAt(FileOperation::heldStatusOf, PathOf(name))) {
      return {std::nullopt, error};
    }
    return files_.Passed([&] { return inner_->StatusOf(name); });
  }
  WholeFile ReadFile(const std::string& name, std::size_t most) override {
    if (const int error = files_.ErrorAt(FileOperation::heldReadFile, PathOf(name))) {
      // Only the error is filled in; the other members keep their defaults.
      WholeFile failed;
      failed.error = error;
      return failed;
    }
    return files_.Passed([&] { return inner_->ReadFile(name, most); });
  }
  Opened<OutputFile> CreateExclusive(const std::string& name, unsigned permissionBits) override {
    if (const int error = files_.ErrorAt(FileOperation::heldCreateExclusive, PathOf(name))) {
      return {nullptr, error};
    }
    Opened<OutputFile> made =
        files_.Passed([&] { return inner_->CreateExclusive(name, permissionBits); });
    // A refusal by the inner directory goes back as it came. Wrapped, it would look like an opened
    // file with nothing behind it.
    if (!made.file) return made;
    return {std::make_unique<FaultOutputFile>(files_, std::move(made.file), PathOf(name),
                                              heldFileOperations),
            0};
  }
  int RenameNoReplace(const std::string& from, const std::string& to) override {
    // Both names are logged as full paths in one entry, the old one first.
    if (const int error =
            files_.ErrorAt(FileOperation::heldRenameNoReplace, PathOf(from) + " " + PathOf(to))) {
      return error;
    }
    return files_.Passed([&] { return inner_->RenameNoReplace(from, to); });
  }
  int Remove(const std::string& name) override {
    if (const int error = files_.ErrorAt(FileOperation::heldRemove, PathOf(name))) return error;
    return files_.Passed([&] { return inner_->Remove(name); });
  }
  int MakeDirectory(const std::string& name, unsigned permissionBits) override {
    if (const int error = files_.ErrorAt(FileOperation::heldMakeDirectory, PathOf(name))) {
      return error;
    }
    return files_.Passed([&] { return inner_->MakeDirectory(name, permissionBits); });
  }
  Opened<HeldDirectory> OpenDirectory(const std::string& name) override {
    if (const int error = files_.ErrorAt(FileOperation::heldOpenDirectory, PathOf(name))) {
      return {nullptr, error};
    }
    Opened<HeldDirectory> opened = files_.Passed([&] { return inner_->OpenDirectory(name); });
    if (!opened.file) return opened;
    // The new wrapper takes the joined path as its name, so the calls of directories opened one
    // inside another are logged with the whole way from the first one.
    return {std::make_unique<FaultHeldDirectory>(files_, std::move(opened.file), PathOf(name)), 0};
  }
  // Counted together with the ChangeOwner calls of files made in held directories, since both use
  // heldChangeOwner. With occurrence 2, a directory's call followed by a file's call fails the
  // file's. SetPermissionBits shares its count in the same way.
  int ChangeOwner(std::optional<unsigned> owner, unsigned group) override {
    if (const int error = files_.ErrorAt(
            FileOperation::heldChangeOwner,
            name_ + " " + (owner ? std::to_string(*owner) : "-") + ":" + std::to_string(group))) {
      return error;
    }
    return files_.Passed([&] { return inner_->ChangeOwner(owner, group); });
  }
  int SetPermissionBits(unsigned bits) override {
    if (const int error = files_.ErrorAt(FileOperation::heldSetPermissionBits, name_)) {
      return error;
    }
    return files_.Passed([&] { return inner_->SetPermissionBits(bits); });
  }

 private:
  // The inner directory is given the bare name; the joined path serves for the log and for naming
  // the wrappers.
  std::string PathOf(const std::string& name) const { return JoinedPath(name_, name); }

  FaultFileSystem& files_;
  std::unique_ptr<HeldDirectory> inner_;
  std::string name_;
};

}  // namespace

// Gives the text that begins an entry of the log, and through it an entry of `thrown`, so a change
// here changes both. The switch has no default, which lets a compiler warn about an enumerator
// added without a text; "?" is left for a value outside the cases.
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
    case FileOperation::openHeldDirectory:
      return "open-held-directory";
    // The held operations have texts of their own, so that the log tells "held-remove" from a
    // "remove" by path.
    case FileOperation::heldStatus:
      return "held-status";
    case FileOperation::heldList:
      return "held-list";
    case FileOperation::heldStatusOf:
      return "held-status-of";
    case FileOperation::heldReadFile:
      return "held-read";
    case FileOperation::heldCreateExclusive:
      return "held-create";
    case FileOperation::heldRenameNoReplace:
      return "held-rename-no-replace";
    case FileOperation::heldRemove:
      return "held-remove";
    case FileOperation::heldMakeDirectory:
      return "held-make-directory";
    case FileOperation::heldOpenDirectory:
      return "held-open-directory";
    case FileOperation::heldChangeOwner:
      return "held-change-owner";
    case FileOperation::heldSetPermissionBits:
      return "held-set-permissions";
    case FileOperation::heldWrite:
      return "held-write";
    case FileOperation::heldTruncate:
      return "held-truncate";
    case FileOperation::heldSync:
      return "held-sync";
    case FileOperation::heldClose:
      return "held-close";
  }
  return "?";
}

// Adds to the faults already set and replaces none. A fault is not used up: occurrence 3 matches
// once because the count passes 3 once, while 0 goes on matching. Where two faults match one call,
// the one set first wins, since a multimap keeps equal keys in the order of insertion.
void FaultFileSystem::FailAt(FileOperation operation, int occurrence, int error,
                             std::size_t bytesBefore) {
  faults_.insert({operation, Fault{occurrence, error, bytesBefore}});
}

// Failed calls are included, as Enter counts before it looks for a fault. To fail the next call of
// an operation, set the occurrence Count(operation) + 1.
int FaultFileSystem::Count(FileOperation operation) const {
  auto it = counts_.find(operation);
  return it == counts_.end() ? 0 : it->second;
}

// Several actions may be set for one call. Each one that matches runs, in the order in which they
// were set, whereas only one fault is taken.
void FaultFileSystem::DoAt(FileOperation operation, int occurrence, std::function<void()> action) {
  actions_.emplace(operation, std::pair(occurrence, std::move(action)));
}

// Has to be passed exactly once per call, since a second pass would shift the occurrences that
// faults and actions wait for. The pointer given back leads into faults_, whose entries stay in
// place when further faults are added.
const FaultFileSystem::Fault* FaultFileSystem::Enter(FileOperation operation,
                                                     const std::string& detail) {
  // Counted first, so that the first call has number 1 and 0 stays free to stand for every call.
  int count = ++counts_[operation];
  // Logged before the call is forwarded, because Passed takes log.back() as the entry of the call
  // that threw.
  log.push_back(std::string(OperationName(operation)) + (detail.empty() ? "" : " " + detail));
  auto [firstAction, lastAction] = actions_.equal_range(operation);
  for (auto it = firstAction; it != lastAction; ++it) {
    if (it->second.first == 0 || it->second.first == count) it->second.second();
  }
  // Looked up only after the actions have run, so an action that calls FailAt for this operation
  // and count still fails the call under way.
  auto [first, last] = faults_.equal_range(operation);
  for (auto it = first; it != last; ++it) {
    if (it->second.occurrence == 0 || it->second.occurrence == count) return &it->second;
  }
  return nullptr;
}

void FaultFileSystem::Check(FileOperation operation, const std::string& detail) {
  ThrowIfFailed(ErrorAt(operation, detail));
}

// Since 0 stands for "go ahead", a fault set with error 0 does not stop a call that is checked
// through here.
int FaultFileSystem::ErrorAt(FileOperation operation, const std::string& detail) {
  const Fault* fault = Enter(operation, detail);
  return fault ? fault->error : 0;
}

// The fault concerns the opening alone. The input file is handed out as the inner file system made
// it, so its reads are not logged here.
Opened<InputFile> FaultFileSystem::OpenForReading(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::openForReading, name)) return {nullptr, error};
  return Passed([&] { return inner_.OpenForReading(name); });
}

Opened<InputFile> FaultFileSystem::OpenForReadingNoFollow(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::openForReading, name)) return {nullptr, error};
  return Passed([&] { return inner_.OpenForReadingNoFollow(name); });
}

std::unique_ptr<OutputFile> FaultFileSystem::OpenForWriting(const std::string& name) {
  // Throws before the inner file system is asked, so a fault here opens nothing.
  Check(FileOperation::openForWriting, name);
  return std::make_unique<FaultOutputFile>(
      *this, Passed([&] { return inner_.OpenForWriting(name); }), name);
}

NameStatus FaultFileSystem::Status(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::status, name)) return {std::nullopt, error};
  return Passed([&] { return inner_.Status(name); });
}

LinkText FaultFileSystem::ReadLink(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::readLink, name)) return {{}, error};
  return Passed([&] { return inner_.ReadLink(name); });
}

AttributesRead FaultFileSystem::ExtendedAttributes(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::extendedAttributes, name)) return {{}, error};
  return Passed([&] { return inner_.ExtendedAttributes(name); });
}

InodeFlagsRead FaultFileSystem::InodeFlags(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::inodeFlags, name)) return {0, error};
  // Tested after the fault, so that a failing read of the flags can also be tried while flags are
  // pretended.
  if (pretendedFlags) return {*pretendedFlags, 0};
  return Passed([&] { return inner_.InodeFlags(name); });
}

std::optional<unsigned> FaultFileSystem::PermissionBits(const std::string& name) {
  // The result has no place for an error number, so a fault is thrown.
  Check(FileOperation::permissionBits, name);
  return Passed([&] { return inner_.PermissionBits(name); });
}

int FaultFileSystem::CheckWritable(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::checkWritable, name)) return error;
  return Passed([&] { return inner_.CheckWritable(name); });
}

int FaultFileSystem::Link(const std::string& existing, const std::string& newName) {
  if (const int error = ErrorAt(FileOperation::link, existing + " " + newName)) return error;
  return Passed([&] { return inner_.Link(existing, newName); });
}

namespace {

// A file that `inner` made, passed on behind the faults of `files` under `name`.
Opened<OutputFile> Wrapped(FaultFileSystem& files, Opened<OutputFile> inner,
                           const std::string& name) {
  // An inner failure goes back unwrapped, so that a null file goes on meaning failure to the
  // caller.
  if (!inner.file) return inner;
  return {std::make_unique<FaultOutputFile>(files, std::move(inner.file), name), 0};
}

}  // namespace

std::optional<unsigned> FaultFileSystem::BitsOfNewFile(std::optional<unsigned> asked) const {
  // Only faults of setPermissionBits are looked at; those of heldSetPermissionBits leave the bits
  // of a new file alone.
  auto [first, last] = faults_.equal_range(FileOperation::setPermissionBits);
  const bool everyOne =
      std::any_of(first, last, [](const auto& fault) { return fault.second.occurrence == 0; });
  // Asked for 0644, a fault with occurrence 0 gives 0600 and one with occurrence 1 leaves 0644.
  // Where no bits are asked for, none are put in.
  return asked && everyOne ? std::optional(0600u) : asked;
}

Opened<OutputFile> FaultFileSystem::CreateExclusive(const std::string& name,
                                                    std::optional<unsigned> permissionBits) {
  // The fault comes before the creation, so a failing call leaves no new file behind.
  if (const int error = ErrorAt(FileOperation::createExclusive, name)) return {nullptr, error};
  const std::optional<unsigned> bits = BitsOfNewFile(permissionBits);
  return Wrapped(*this, Passed([&] { return inner_.CreateExclusive(name, bits); }), name);
}

Opened<OutputFile> FaultFileSystem::CreateAnonymous(const std::string& directory,
                                                    std::optional<unsigned> permissionBits) {
  if (const int error = ErrorAt(FileOperation::createAnonymous, directory)) {
    return {nullptr, error};
  }
  const std::optional<unsigned> bits = BitsOfNewFile(permissionBits);
  // Until it is named, the file goes by its directory in the log.
  return Wrapped(*this, Passed([&] { return inner_.CreateAnonymous(directory, bits); }),
                 directory + "/");
}

int FaultFileSystem::Rename(const std::string& from, const std::string& to) {
  if (const int error = ErrorAt(FileOperation::rename, from + " " + to)) return error;
  return Passed([&] { return inner_.Rename(from, to); });
}

int FaultFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int error = ErrorAt(FileOperation::renameNoReplace, from + " " + to)) return error;
  return Passed([&] { return inner_.RenameNoReplace(from, to); });
}

int FaultFileSystem::Remove(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::remove, name)) return error;
  return Passed([&] { return inner_.Remove(name); });
}

// Counted apart from the sync of files, so either can be failed without shifting the other's
// occurrences.
int FaultFileSystem::SyncDirectory(const std::string& directory) {
  if (const int error = ErrorAt(FileOperation::syncDirectory, directory)) return error;
  return Passed([&] { return inner_.SyncDirectory(directory); });
}

DirectoryListing FaultFileSystem::ListDirectory(const std::string& directory) {
  if (const int error = ErrorAt(FileOperation::listDirectory, directory)) return {{}, error};
  return Passed([&] { return inner_.ListDirectory(directory); });
}

// The lockable file is not wrapped, here or in OpenFileForLocking, so a fault reaches the opening
// but not the locking.
Opened<LockableFile> FaultFileSystem::OpenDirectoryForLocking(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::openDirectoryForLocking, name)) {
    return {nullptr, error};
  }
  return Passed([&] { return inner_.OpenDirectoryForLocking(name); });
}

Opened<LockableFile> FaultFileSystem::OpenFileForLocking(const std::string& name,
                                                         std::optional<unsigned> createBits) {
  if (const int error = ErrorAt(FileOperation::openFileForLocking, name)) return {nullptr, error};
  return Passed([&] { return inner_.OpenFileForLocking(name, createBits); });
}

Opened<HeldDirectory> FaultFileSystem::OpenHeldDirectory(const std::string& name) {
  if (const int error = ErrorAt(FileOperation::openHeldDirectory, name)) return {nullptr, error};
  Opened<HeldDirectory> opened = Passed([&] { return inner_.OpenHeldDirectory(name); });
  if (!opened.file) return opened;
  // The name as the caller gave it becomes the start of the paths that the held calls are logged
  // by.
  return {std::make_unique<FaultHeldDirectory>(*this, std::move(opened.file), name), 0};
}

}  // namespace vantorel::testing
