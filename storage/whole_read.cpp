/*
 * Gathers an InputFile's remaining bytes in 8 KiB pieces and turns a thrown FileError into a
 * result.
 */
#include "storage/whole_read.h"

#include <cstdint>
#include <optional>

namespace vantorel {

ReadBytes ReadWhole(InputFile& in, std::size_t most) {
  if (const std::optional<std::uint64_t> size = in.BytesLeft(); size && *size > most) {
    return {{}, true, 0};
  }
  ReadBytes read;
  try {
    char buffer[8192];
    while (const std::size_t n = in.Read(buffer, sizeof buffer)) {
      read.bytes.append(buffer, n);
      // Exactly `most` bytes pass; one more drops all.
      if (read.bytes.size() > most) return {{}, true, 0};
    }
  } catch (const FileError& failed) {
    return {{}, false, failed.error};
  }
  return read;
}

}  // namespace vantorel
