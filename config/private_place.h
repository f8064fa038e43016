#pragma once
// Where a file for the operator alone goes (the rescue copy of unsaved changes, the form of an
// edit): beside "QKT.CNF" in the working directory, or, where that refuses it, in the first of
// the spare directories that takes it.

#include <string>
#include <vector>

#include "storage/file_system.h"

namespace vantorel {

// A directory to try for such a file: its file system and its name as paths and messages show
// it.
struct PrivatePlace {
  FileSystem* files;
  std::string directory;
};

// The system's own directory for temporary files, where such a file always has a place.
inline constexpr const char* systemTemporaryDirectory = "/tmp";

// The directories to try after the working directory, in order: `tmpdir` ($TMPDIR) where it is
// an absolute path, then `fallback` where it is another directory. An unset, empty or relative
// $TMPDIR is passed over: a relative one would name a place in the working directory, which has
// already refused the file.
std::vector<std::string> SpareDirectories(const char* tmpdir,
                                          const std::string& fallback = systemTemporaryDirectory);

}  // namespace vantorel
