#include "storage/temporary_file.h"

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace vantorel {

namespace {

constexpr int nameAttempts = 100;
constexpr std::string_view temporaryEnding = ".tmp";

// Errors by which a file system says that it keeps no files without a name.
bool HasNoAnonymousFiles(int error) {
  return error == EOPNOTSUPP || error == ENOTSUP || error == EISDIR || error == EINVAL ||
         error == ENOSYS;
}

// The temporary name of the `attempt`th try: the process's number is asked only where a name is
// given, as a file without a name needs none.
std::string AttemptName(const std::string& stem, int attempt) {
  std::string name = stem + std::to_string(::getpid());
  if (attempt != 0) name.append(".").append(std::to_string(attempt));
  return name.append(temporaryEnding);
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

bool IsTemporaryName(std::string_view name, std::string_view destinationBaseName) {
  std::string_view rest = name;
  if (!rest.starts_with('.')) return false;
  rest.remove_prefix(1);
  if (!rest.starts_with(destinationBaseName)) return false;
  rest.remove_prefix(destinationBaseName.size());
  if (!rest.starts_with('.') || !rest.ends_with(temporaryEnding)) return false;
  rest.remove_prefix(1);
  if (rest.size() < temporaryEnding.size()) return false;
  rest.remove_suffix(temporaryEnding.size());
  std::string_view number = rest.substr(0, rest.find('.'));
  if (number.size() < rest.size() && !AllDigits(rest.substr(number.size() + 1))) return false;
  return AllDigits(number) && number.size() <= 9;
}

TemporaryFile::TemporaryFile(FileSystem& files, std::string destination)
    : files_(files), destination_(std::move(destination)), directory_(DirectoryOf(destination_)) {
  std::string stem(1, '.');
  stem.append(BaseNameOf(destination_)).append(".");
  stem_ = JoinedPath(directory_, stem);
}

Opened<TemporaryFile> TemporaryFile::Create(FileSystem& files, std::string destination,
                                            std::optional<unsigned> permissionBits) {
  std::unique_ptr<TemporaryFile> made(new TemporaryFile(files, std::move(destination)));
  Opened<OutputFile> file = files.CreateAnonymous(made->directory_, permissionBits);
  if (!file.file && HasNoAnonymousFiles(file.error)) {
    file.error = EEXIST;  // until a temporary name is free
    for (int attempt = 0; file.error == EEXIST && attempt < nameAttempts; ++attempt) {
      std::string name = AttemptName(made->stem_, attempt);
      file = files.CreateExclusive(name, permissionBits);
      if (file.file) made->name_ = std::move(name);
    }
  }
  if (!file.file) return {nullptr, file.error};
  made->file_ = std::move(file.file);
  return {std::move(made), 0};
}

TemporaryFile::~TemporaryFile() {
  if (committed_) return;
  file_.reset();  // a file without a name goes with its descriptor
  if (name_.empty()) return;
  (void)files_.Remove(name_);  // what cannot be removed, a later run clears
}

int TemporaryFile::NameIt() {
  if (!name_.empty()) return 0;
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    std::string name = AttemptName(stem_, attempt);
    const int error = file_->LinkAs(name);
    if (error == 0) name_ = std::move(name);
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

namespace {

// A step of the sealing or the commit that failed with `error`, telling whose refusal it was;
// nothing where `error` is 0.
std::optional<TemporaryFile::StepFailed> Failed(TemporaryFile::Step step, int error) {
  if (error == 0) return std::nullopt;
  return TemporaryFile::StepFailed{step, error};
}

// The same for a step of the file itself (its sync, its close), which throws where it fails:
// failures that end the save, not routine ones.
template <typename Action>
std::optional<TemporaryFile::StepFailed> FileStepFailed(Action action) {
  const std::optional<FileError> failed = FileErrorOf(action);
  return Failed(TemporaryFile::Step::file, failed ? failed->error : 0);
}

}  // namespace

std::optional<TemporaryFile::StepFailed> TemporaryFile::Seal() {
  if (sealed_) return std::nullopt;
  if (auto failed = FileStepFailed([&] { file_->Sync(); })) return failed;
  if (auto failed = Failed(Step::directory, NameIt())) return failed;
  if (auto failed = FileStepFailed([&] { file_->Close(); })) return failed;
  sealed_ = true;
  return std::nullopt;
}

TemporaryFile::Committed TemporaryFile::Commit(Replace replace) {
  if (auto failed = Seal()) return {failed};
  const int error = replace == Replace::existing ? files_.Rename(name_, destination_)
                                                 : files_.RenameNoReplace(name_, destination_);
  if (auto failed = Failed(Step::directory, error)) return {failed};
  committed_ = true;
  const int synced = files_.SyncDirectory(directory_);
  return {std::nullopt, HasNoDirectorySync(synced) ? 0 : synced};
}

TemporaryFile::Committed TemporaryFile::CommitAs(std::string destination, Replace replace) {
  destination_ = std::move(destination);
  return Commit(replace);
}

}  // namespace vantorel
