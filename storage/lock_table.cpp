#include "storage/lock_table.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <system_error>

namespace vantorel {

namespace {

constexpr std::string_view blanks = " \t";

// The first `N` fields of `line`, as blanks separate them; false where it has fewer.
template <std::size_t N>
bool Fields(std::string_view line, std::array<std::string_view, N>& fields) {
  for (std::string_view& field : fields) {
    const std::size_t start = line.find_first_not_of(blanks);
    if (start == std::string_view::npos) return false;
    line.remove_prefix(start);
    field = line.substr(0, line.find_first_of(blanks));
    line.remove_prefix(field.size());
  }
  return true;
}

// The number that `text` begins with, in `base`, and the rest of `text` after it; false where
// it begins with none.
template <typename T>
bool Leading(std::string_view& text, int base, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

// "fe:00:5678": the device's numbers in hexadecimal, the inode in decimal.
std::optional<LockedFile> Place(std::string_view text) {
  LockedFile file;
  if (!Leading(text, 16, file.deviceMajor) || !text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  if (!Leading(text, 16, file.deviceMinor) || !text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  if (!Leading(text, 10, file.inode)) return std::nullopt;
  return file;
}

}  // namespace

std::optional<int> FlockHolderIn(std::string_view table, const LockedFile& file) {
  while (!table.empty()) {
    const std::size_t end = table.find('\n');
    const std::string_view line = table.substr(0, end);
    table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; a waiter's line has "->" after the
    // number.
    std::array<std::string_view, 6> fields;
    if (!Fields(line, fields) || fields[1] != "FLOCK") continue;
    std::string_view pidText = fields[4];
    long pid = 0;
    if (!Leading(pidText, 10, pid) || !pidText.empty()) continue;
    const std::optional<LockedFile> place = Place(fields[5]);
    if (!place) continue;
    if (place->deviceMajor == file.deviceMajor && place->deviceMinor == file.deviceMinor &&
        place->inode == file.inode && pid > 0) {
      return static_cast<int>(pid);
    }
  }
  return std::nullopt;
}

}  // namespace vantorel
