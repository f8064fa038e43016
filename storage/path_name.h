#pragma once
// Names of files as the file system takes them: a directory and a last part, put together.

#include <string>

namespace vantorel {

// The directory part of a name ("." for a name without one) and its last part.
std::string DirectoryOf(const std::string& name);
std::string BaseNameOf(const std::string& name);

// `name` in `directory`: a name that begins with "/" stands for itself, and so does any name in
// "." (or in an empty directory); one "/" stands between the two parts.
std::string JoinedPath(const std::string& directory, const std::string& name);

}  // namespace vantorel
