#pragma once
// A file's inode flags read and changed straight through the system, as lsattr and chattr do,
// to prepare and check what a save keeps.

#include <string>

namespace vantorel::testing {

// The inode flags of `path` as the system tells them, or the error number of its refusal.
struct FlagsRead {
  unsigned flags = 0;
  int error = 0;
};
FlagsRead FlagsOf(const std::string& path);

// Gives `path` the flags `add` and takes `remove` from it; 0, or the error number of the refusal.
int ChangeFlags(const std::string& path, unsigned add, unsigned remove = 0);

}  // namespace vantorel::testing
