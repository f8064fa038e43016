/*
 * Gives a test its own directory and byte-exact access to files in it. The constructor creates the
 * directory, the destructor deletes it, and the methods between resolve names against path_.
 * Write, Read and PermissionBits throw on failure, while Exists answers false.
 */
#include "tests/support/temp_directory.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace vantorel::testing {

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the X's in place, so pattern
  // must be writable and afterwards holds the real path.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vantorel-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDirectory::~TempDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would terminate the program.
  std::filesystem::remove_all(path_, ignored);
}

void TempDirectory::Write(std::string_view name, std::string_view bytes) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string ExampleConfig() {
  return ReadFileBytes(VANTOREL_EXAMPLE_CONFIG);
}

std::string TempDirectory::Read(std::string_view name) const {
  return ReadFileBytes(PathOf(name));
}

bool TempDirectory::Exists(std::string_view name) const {
  struct stat status {};
  // lstat does not follow links, so a dangling symbolic link exists here, though PermissionBits
  // would throw for it.
  return ::lstat(PathOf(name).c_str(), &status) == 0;
}

unsigned TempDirectory::PermissionBits(std::string_view name) const {
  struct stat status {};
  if (::stat(PathOf(name).c_str(), &status) != 0) throw std::runtime_error("cannot stat");
  // Drops the file type bits: 0100600 becomes 0600.
  return status.st_mode & 07777;
}

std::vector<std::string> TempDirectory::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vantorel::testing
