#pragma once
// The form of --edit on disk as the operator's own file: the line that closes it, by which a
// later run tells a form still as it was written from one that holds what the operator typed;
// its reading after the editor, which takes only a regular file of the operator's under its
// name (never a link, nor what another user put there); and the forms that ended runs left.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/directory_lock.h"
#include "storage/file_system.h"

namespace vantorel {

// `text` as a form is written: with its closing lines, which carry a check of all before them.
std::string ClosedForm(const std::string& text);

// Whether `text` is a form just as it was written: its closing lines and their check of the
// rest, untouched.
bool IsFormAsWritten(std::string_view text);

// Whether `name` is one that EditFormName gives.
bool IsEditFormName(std::string_view name);

// What reading a form after the editor gave.
struct FormRead {
  // The whole form, where it is a regular file of the operator's, not too large, and read.
  std::optional<std::string> text;
  // Otherwise why not, as it follows "the edited form" in a message: "cannot be read: it is
  // gone", "is not taken: it now belongs to user nobody (uid 65534)", ...
  std::string refusal;
  bool gone = false;  // nothing has the name any more
  // What was read, where it was read.
  std::optional<FileStatus> status;
};

// The form `name` of `files` read whole, only where it is a regular file that `user` owns: a
// symbolic link under the name is not followed, and a file of another user is not read at all.
// An editor that saves by rename makes a new file, which is taken where it is `user`'s own.
FormRead ReadOwnForm(FileSystem& files, const std::string& name, unsigned user);

// Removes the form `name` where it is a regular file that `user` owns (and, with `read`, still
// the file that was read); anything else under the name is left as it is.
void RemoveOwnForm(FileSystem& files, const std::string& name, unsigned user,
                   const std::optional<FileStatus>& read = std::nullopt);

// Holds the advisory lock of the form `name` while the edit runs, so that a run that clears
// the forms of ended edits passes it over even where it lies in a directory that this run does
// not lock (a spare place such as /tmp); nothing where it cannot be locked.
std::unique_ptr<LockableFile> HoldForm(FileSystem& files, const std::string& name);

// In the working directory, where `lock` holds it: removes each form among `here` (its names,
// as listed under the lock) that an edit which ended left just as it was written, and gives the
// names of the others that are `user`'s own regular files (forms that hold what an operator
// typed), in the order of their numbers. A form whose edit still runs is passed over, and so is
// anything that is not `user`'s own regular file.
std::vector<std::string> RemoveUnchangedForms(FileSystem& files, const DirectoryLock& lock,
                                              unsigned user, const std::vector<std::string>& here);

}  // namespace vantorel
