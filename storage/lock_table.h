#pragma once
// The kernel's table of the locks that processes hold (/proc/locks), read for the process that
// holds the lock on one file.

#include <optional>
#include <string_view>

namespace vantorel {

// A file as the table names it: its device's major and minor numbers and its inode.
struct LockedFile {
  unsigned deviceMajor = 0;
  unsigned deviceMinor = 0;
  unsigned long long inode = 0;
};

// The process that `table`, in the form of /proc/locks, names as holding a whole-file lock
// (flock) on `file`: that of the first such line. Nothing where no line does; a waiter's line
// ("1: -> FLOCK ...") holds no lock.
std::optional<int> FlockHolderIn(std::string_view table, const LockedFile& file);

}  // namespace vantorel
