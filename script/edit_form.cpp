#include "script/edit_form.h"

#include <pwd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "script/edit_command.h"
#include "script/escaped_text.h"
#include "script/script.h"
#include "storage/whole_read.h"

namespace vantorel {

namespace {

// The closing lines of a form, around the check of all before them.
constexpr std::string_view closingStart = "\n# Form check ";
constexpr std::string_view closingEnd =
    ": a form that still holds just what it was written with is removed\n"
    "# by the next run here; one that holds changes is kept, and the next --edit names it.\n";
constexpr std::size_t checkDigits = 16;
constexpr std::size_t closingSize = closingStart.size() + checkDigits + closingEnd.size();

// A check of `text` (64-bit FNV-1a): it tells an edited form from one as written, which is all
// it is for; nobody gains by making a form that passes it.
std::uint64_t Check(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string Closing(std::string_view text) {
  char digits[checkDigits + 1];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(Check(text)));
  std::string closing(closingStart);
  return closing.append(digits).append(closingEnd);
}

// The number of the form `name`, where it is a form's name.
std::optional<int> FormNumber(std::string_view name) {
  constexpr std::string_view stem = "QKTCNF";
  constexpr std::string_view ending = ".EDT";
  if (!name.starts_with(stem) || !name.ends_with(ending)) return std::nullopt;
  const std::string_view digits =
      name.substr(stem.size(), name.size() - stem.size() - ending.size());
  if (digits.empty()) return 0;
  // Digits only, without a leading zero: EditFormName gives no other.
  if (digits.size() > 9 || digits.front() < '1' || digits.front() > '9') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

// What a form that is no regular file has become, as a message names it.
std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::symbolicLink:
      return "a symbolic link";
    case FileKind::directory:
      return "a directory";
    case FileKind::namedPipe:
      return "a named pipe";
    case FileKind::socket:
      return "a socket";
    case FileKind::device:
      return "a device";
    default:
      return "something";
  }
}

FormRead Refused(std::string refusal, bool gone = false) {
  FormRead read;
  read.refusal = std::move(refusal);
  read.gone = gone;
  return read;
}

FormRead NotRegular(FileKind kind) {
  return Refused("cannot be read: it is now " + KindName(kind) + ", not a regular file");
}

// A form that another user owns now: by name (escaped, as any text from the system) and number.
FormRead OfAnotherUser(unsigned owner) {
  std::string who = "uid " + std::to_string(owner);
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(static_cast<uid_t>(owner), &entry, buffer, sizeof buffer, &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    who = "user " + EscapedText(found->pw_name) + " (" + who + ")";
  }
  return Refused("is not taken: it now belongs to " + who);
}

FormRead TooLarge() {
  return Refused("cannot be read: it holds more than " + std::to_string(maxRequestBytes) +
                 " bytes, the most that a form may hold");
}

// Why the form `name` could not be opened (`error`), told by what now stands under its name.
FormRead Unopened(FileSystem& files, const std::string& name, int error, unsigned user) {
  const NameStatus looked = files.Status(name);
  if (error == ENOENT || (!looked.status && looked.error == 0)) {
    return Refused("cannot be read: it is gone", true);
  }
  if (looked.status && looked.status->kind != FileKind::regular) {
    return NotRegular(looked.status->kind);
  }
  if (looked.status && looked.status->owner != user) return OfAnotherUser(looked.status->owner);
  return Refused("cannot be read: " + std::string(std::strerror(error)));
}

}  // namespace

std::string ClosedForm(const std::string& text) {
  return text + Closing(text);
}

bool IsFormAsWritten(std::string_view text) {
  if (text.size() < closingSize) return false;
  const std::string_view body = text.substr(0, text.size() - closingSize);
  return text.substr(body.size()) == Closing(body);
}

bool IsEditFormName(std::string_view name) {
  const std::optional<int> number = FormNumber(name);
  return number && EditFormName(*number) == name;
}

FormRead ReadOwnForm(FileSystem& files, const std::string& name, unsigned user) {
  const Opened<InputFile> in = files.OpenForReadingNoFollow(name);
  if (!in.file) return Unopened(files, name, in.error, user);
  // Told by the open file itself: what the name stands for may change at any moment.
  const std::optional<FileStatus> status = in.file->Status();
  if (!status) return Refused("cannot be read: whose file it is cannot be told");
  if (status->kind != FileKind::regular) return NotRegular(status->kind);
  if (status->owner != user) return OfAnotherUser(status->owner);
  ReadBytes bytes = ReadWhole(*in.file, maxRequestBytes);
  if (bytes.tooLarge) return TooLarge();
  if (bytes.error != 0)
    return Refused("cannot be read: " + std::string(std::strerror(bytes.error)));
  FormRead read;
  read.text = std::move(bytes.bytes);
  read.status = status;
  return read;
}

void RemoveOwnForm(FileSystem& files, const std::string& name, unsigned user,
                   const std::optional<FileStatus>& read) {
  const std::optional<FileStatus> now = files.Status(name).status;
  if (!now || now->kind != FileKind::regular || now->owner != user) return;
  if (read && (now->device != read->device || now->inode != read->inode)) return;
  (void)files.Remove(name);
}

std::unique_ptr<LockableFile> HoldForm(FileSystem& files, const std::string& name) {
  Opened<LockableFile> opened = files.OpenFileForLocking(name, std::nullopt);
  if (!opened.file || opened.file->TryLock() != 0) return nullptr;
  return std::move(opened.file);
}

std::vector<std::string> RemoveUnchangedForms(FileSystem& files, const DirectoryLock& lock,
                                              unsigned user, const std::vector<std::string>& here) {
  if (!lock.Holds(".")) return {};
  std::vector<std::pair<int, std::string>> left;
  for (const std::string& name : here) {
    const std::optional<int> number = FormNumber(name);
    if (!number || EditFormName(*number) != name) continue;
    // What is not the operator's own regular file is not even opened.
    const std::optional<FileStatus> seen = files.Status(name).status;
    if (!seen || seen->kind != FileKind::regular || seen->owner != user) continue;
    // Locked by an edit that still runs (its form in a spare place of another directory).
    const Opened<LockableFile> held = files.OpenFileForLocking(name, std::nullopt);
    if (held.file && held.file->TryLock() == EWOULDBLOCK) continue;
    const FormRead read = ReadOwnForm(files, name, user);
    if (!read.text) continue;  // none of the operator's: left alone, and not named
    if (IsFormAsWritten(*read.text)) {
      RemoveOwnForm(files, name, user, read.status);
    } else {
      left.emplace_back(*number, name);
    }
  }
  std::sort(left.begin(), left.end());
  std::vector<std::string> names;
  for (auto& [number, name] : left) names.push_back(std::move(name));
  return names;
}

}  // namespace vantorel
