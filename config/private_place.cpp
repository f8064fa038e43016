/*
 * Builds the ordered list of spare directories from the environment's value and the fallback,
 * which is always its last entry.
 */
#include "config/private_place.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace vantorel {

std::vector<std::string> SpareDirectories(const char* tmpdir, const std::string& fallback) {
  const auto withoutEndSlashes = [](std::string_view name) {
    // For the comparison alone, "/tmp/" becomes "/tmp"; the 1 keeps "/" from becoming empty.
    return name.substr(0, std::max<std::size_t>(name.find_last_not_of('/') + 1, 1));
  };
  std::vector<std::string> directories;
  if (tmpdir != nullptr && tmpdir[0] == '/' &&
      withoutEndSlashes(tmpdir) != withoutEndSlashes(fallback)) {
    directories.push_back(tmpdir);
  }
  directories.push_back(fallback);
  return directories;
}

}  // namespace vantorel
