#include "storage/temporary_file.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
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

std::string AttemptName(const std::string& stem, int attempt) {
  std::string name = stem;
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

bool IsTemporaryName(const std::string& name, const std::string& destinationBaseName, int& pid) {
  std::string_view rest(name);
  const std::string prefix = "." + destinationBaseName + ".";
  if (!rest.starts_with(prefix) || !rest.ends_with(temporaryEnding)) return false;
  rest.remove_prefix(prefix.size());
  rest.remove_suffix(temporaryEnding.size());
  std::string_view number = rest.substr(0, rest.find('.'));
  if (number.size() < rest.size() && !AllDigits(rest.substr(number.size() + 1))) return false;
  if (!AllDigits(number) || number.size() > 9) return false;
  std::from_chars(number.data(), number.data() + number.size(), pid);
  return true;
}

TemporaryFile::TemporaryFile(FileSystem& files, std::string destination,
                             std::optional<unsigned> permissionBits)
    : files_(files), destination_(std::move(destination)), directory_(DirectoryOf(destination_)) {
  std::string stem(1, '.');
  stem.append(BaseNameOf(destination_)).append(".").append(std::to_string(::getpid()));
  stem_ = JoinedPath(directory_, stem);
  try {
    file_ = files_.CreateAnonymous(directory_, permissionBits);
    return;
  } catch (const FileError& error) {
    if (!HasNoAnonymousFiles(error.error)) throw;
  }
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    std::string name = AttemptName(stem_, attempt);
    file_ = CreateIfFree(files_, name, permissionBits);
    if (file_) {
      name_ = std::move(name);
      return;
    }
  }
  throw FileError{EEXIST};
}

TemporaryFile::~TemporaryFile() {
  if (committed_) return;
  file_.reset();  // a file without a name goes with its descriptor
  if (name_.empty()) return;
  ErrorOf([&] { files_.Remove(name_); });  // what cannot be removed, a later run clears
}

void TemporaryFile::NameIt() {
  if (!name_.empty()) return;
  for (int attempt = 0; attempt < nameAttempts; ++attempt) {
    std::string name = AttemptName(stem_, attempt);
    if (LinkAsIfFree(*file_, name)) {
      name_ = std::move(name);
      return;
    }
  }
  throw FileError{EEXIST};
}

namespace {

// Runs one step of the sealing or the commit, telling whose refusal its failure was.
template <typename Action>
std::optional<TemporaryFile::StepFailed> Try(TemporaryFile::Step step, Action action) {
  const int error = ErrorOf(action);
  if (error == 0) return std::nullopt;
  return TemporaryFile::StepFailed{step, error};
}

}  // namespace

std::optional<TemporaryFile::StepFailed> TemporaryFile::Seal() {
  if (sealed_) return std::nullopt;
  if (auto failed = Try(Step::file, [&] { file_->Sync(); })) return failed;
  if (auto failed = Try(Step::directory, [&] { NameIt(); })) return failed;
  if (auto failed = Try(Step::file, [&] { file_->Close(); })) return failed;
  sealed_ = true;
  return std::nullopt;
}

std::optional<TemporaryFile::StepFailed> TemporaryFile::Commit(Replace replace) {
  if (auto failed = Seal()) return failed;
  if (auto failed = Try(Step::directory, [&] {
        if (replace == Replace::existing) {
          files_.Rename(name_, destination_);
        } else {
          files_.RenameNoReplace(name_, destination_);
        }
      })) {
    return failed;
  }
  committed_ = true;
  ErrorOf([&] { files_.SyncDirectory(directory_); });  // its durability is left to the system
  return std::nullopt;
}

}  // namespace vantorel
