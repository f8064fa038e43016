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
  for (int attempt = 0;; ++attempt) {
    std::string name = AttemptName(stem_, attempt);
    try {
      file_ = files_.CreateExclusive(name, permissionBits);
      name_ = std::move(name);
      return;
    } catch (const FileError& error) {
      if (error.error != EEXIST || attempt + 1 == nameAttempts) throw;
    }
  }
}

TemporaryFile::~TemporaryFile() {
  if (committed_) return;
  file_.reset();  // a file without a name goes with its descriptor
  if (name_.empty()) return;
  try {
    files_.Remove(name_);
  } catch (const FileError&) {
  }
}

void TemporaryFile::NameIt() {
  if (!name_.empty()) return;
  for (int attempt = 0;; ++attempt) {
    std::string name = AttemptName(stem_, attempt);
    try {
      file_->LinkAs(name);
      name_ = std::move(name);
      return;
    } catch (const FileError& error) {
      if (error.error != EEXIST || attempt + 1 == nameAttempts) throw;
    }
  }
}

void TemporaryFile::Seal() {
  if (sealed_) return;
  failedStep_ = Step::file;
  file_->Sync();
  failedStep_ = Step::directory;
  NameIt();
  failedStep_ = Step::file;
  file_->Close();
  sealed_ = true;
}

void TemporaryFile::Commit(Replace replace) {
  Seal();
  failedStep_ = Step::directory;
  if (replace == Replace::existing) {
    files_.Rename(name_, destination_);
  } else {
    files_.RenameNoReplace(name_, destination_);
  }
  committed_ = true;
  try {
    files_.SyncDirectory(directory_);
  } catch (const FileError&) {
  }
}

}  // namespace vantorel
