#pragma once
// A file read whole from where it stands to its end, in one call that returns what stopped it.

#include <cstddef>
#include <string>

#include "storage/file_system.h"

namespace vantorel {

// What ReadWhole read: every byte, or what stopped it.
struct [[nodiscard]] ReadBytes {
  std::string bytes;
  bool tooLarge = false;  // more than the most that was allowed
  int error = 0;          // the system's error number of a read that failed
  bool Whole() const { return !tooLarge && error == 0; }
};

// The rest of `in`, at most `most` bytes: a file whose size says it holds more is refused before
// a byte of it is read, and one that gives more as it is read (a device that never ends, a file
// that grows) is refused once it has.
ReadBytes ReadWhole(InputFile& in, std::size_t most);

}  // namespace vantorel
