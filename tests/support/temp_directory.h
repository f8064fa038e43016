#pragma once
// A fresh directory for one test, removed with everything in it when the test ends; the bytes
// of a file, and those of the example configuration.

#include <string>
#include <string_view>
#include <vector>

namespace vantorel::testing {

// The whole content of the file at `path`; throws when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// The bytes of the example configuration, examples/QKT.CNF.
std::string ExampleConfig();

// A short configuration that another program writes over "QKT.CNF" while a run has it loaded.
inline const std::string othersEdit =
    "\"SOMEONE ELSE\"\r\n450\r\n\"Conf. on 01-02-1990 for THEM\"\r\n";

class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

  void Write(std::string_view name, std::string_view bytes) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;
  unsigned PermissionBits(std::string_view name) const;
  // The names in the directory, sorted.
  std::vector<std::string> Names() const;

 private:
  std::string path_;
};

}  // namespace vantorel::testing
