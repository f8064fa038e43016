/*
 * Splits names at their last "/" and joins them as plain text, without asking the file system.
 */
#include "storage/path_name.h"

namespace vantorel {

std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the cut below would leave an empty directory, so the root is named here.
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

std::string BaseNameOf(const std::string& name) {
  std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string JoinedPath(const std::string& directory, const std::string& name) {
  if (name.starts_with('/') || directory.empty() || directory == ".") return name;
  if (directory.ends_with('/')) return directory + name;
  return directory + "/" + name;
}

}  // namespace vantorel
