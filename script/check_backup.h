#pragma once
// --check on the names beside "QKT.CNF": a "QKT.CNF" that is no regular file, what keeps a save
// from making a backup, and a backup that stands where "QKT.CNF" is missing.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/observed_load.h"
#include "storage/file_system.h"

namespace vantorel {

// One line each, "NAME: warning: ...", for the files of `files`: a "QKT.CNF" (its links
// followed) that is not a regular file (no run loads or saves it); a "QKTCNF.BAK" that exists but
// is not a regular file (no save keeps a backup while it stands); and a "QKTCNF.BAK" that exists
// where "QKT.CNF" does not (a run would start from an empty configuration instead of the
// backup's).
std::vector<std::string> NameWarnings(FileSystem& files);

// What stands under `name` (its links followed) where that is no regular file: "a directory",
// "a named pipe", "a socket", "a device", "a link to nothing"; nothing for a regular file, no
// file at all, or one whose status cannot be read.
std::optional<std::string_view> NotRegularFile(FileSystem& files, const std::string& name);

// The name that the links of `name` lead to where no file stands there (a dangling link), as
// the working directory names it; nothing where `name` is no link, leads to a file, or cannot be
// looked at.
std::optional<std::string> MissingLinkTarget(FileSystem& files, const std::string& name);

// Why `name` could not be opened with the system's error `error`, where what stands under the
// name tells more than the error: "a named pipe, not a regular file" for one refused as no
// regular file (EPERM), "a link to a missing file, 'TARGET'" for a dangling link (ENOENT); empty
// otherwise.
std::string NotOpenedReason(FileSystem& files, const std::string& name, int error);
// The same for a load that failed at the opening of `name`; empty for one that opened it.
std::string NotOpenedReason(FileSystem& files, const std::string& name, const ObservedLoad& load);

}  // namespace vantorel
