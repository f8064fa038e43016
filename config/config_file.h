#pragma once
// The configuration file "QKT.CNF": the field reader, LoadConfig and WriteConfigFile.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/system_config.h"
#include "storage/file_system.h"

namespace vantorel {

class FieldObserver;  // config/field_reader.h

inline constexpr const char* configFileName = "QKT.CNF";
inline constexpr const char* backupFileName = "QKTCNF.BAK";

// Opens the file `name` ("QKT.CNF" unless told) through `files` and reads every field into a
// fresh record. Any failure throws Failure with its code, the location of the step (a missing
// file: 53 at fileOpenLocation), the system's error number where a file operation gave one, and
// `name` as its path.
SystemConfig LoadConfig(FileSystem& files, const std::string& name = configFileName);

// What a load read of a file, so that a save can tell whether someone else has changed the
// file since: the size of the file and the bytes the load read, kept as they are up to
// `keptBytes` (a file as a save writes it is a few kilobytes), and a digest of any beyond them
// (blanks and line ends between the fields of a damaged file have no limit). One made with no
// values tells of no file at all, as for a run that creates it.
struct LoadedFile {
  static constexpr std::size_t keptBytes = 65536;
  bool existed = false;
  std::optional<std::uint64_t> size;  // where the file system tells it
  std::uint64_t bytesRead = 0;
  std::string bytes;             // the first of them, up to keptBytes
  std::uint64_t restDigest = 0;  // of those after them, where there are any
  bool operator==(const LoadedFile&) const = default;
};

struct LoadedConfig {
  SystemConfig config;
  LoadedFile file;
};

// LoadConfig, telling also what it read.
LoadedConfig LoadConfigFile(FileSystem& files, const std::string& name = configFileName);

enum class SinceLoaded { same, changed, removed };

// What a comparison with the load found: what has become of the file, or, where the file is there
// but cannot be read, the system's error number (not 0), and then `since` tells nothing.
struct [[nodiscard]] ComparedWithLoad {
  SinceLoaded since = SinceLoaded::same;
  int error = 0;
};

// What has become of the file `name` (its links followed) since it was loaded as `loaded`: the
// same (no file, as before, or the same size and the same first bytes), changed, or removed; or
// the error with which the file there could not be read.
ComparedWithLoad CompareWithLoaded(FileSystem& files, const std::string& name,
                                   const LoadedFile& loaded);

// Whether "QKT.CNF" is known to be changed since it was loaded as `loaded`; false where it cannot
// be told.
bool ChangedSinceLoaded(FileSystem& files, const LoadedFile& loaded);

// The same reading over bytes already in memory (`bytes` stands for the whole file).
SystemConfig LoadConfigFromBytes(std::string_view bytes);

// The same two loads, telling `observer` of every field collected and of where the reading
// stopped, with the bytes after the stamp's line, read no further than one byte past those
// already held (ByteSource::MeasureRest). They load and fail exactly as the two above do; only a
// failing read of that one byte fails besides, at the stamp's location.
SystemConfig LoadConfig(FileSystem& files, const std::string& name, FieldObserver& observer);
SystemConfig LoadConfigFromBytes(std::string_view bytes, FieldObserver& observer);

// LoadConfig with an observer, telling also what it read, as LoadConfigFile does.
LoadedConfig LoadConfigFile(FileSystem& files, const std::string& name, FieldObserver& observer);

// Writes every line of the table of fields (config_fields.h) to `out`, each ended by CR LF; a
// failing write throws Failure with the location of the line being written.
void WriteConfigFile(const SystemConfig& config, OutputFile& out);

// The whole file as WriteConfigFile writes it, and where each of its lines ends.
struct ConfigText {
  struct Line {
    std::size_t end;  // the offset just past its line end
    int location;     // what a failure while writing it carries
  };
  std::string bytes;
  std::vector<Line> lines;

  // The location of the line that holds byte `offset` (the last line's, past the end).
  int LocationOfByte(std::size_t offset) const;
};
ConfigText ConfigFileLines(const SystemConfig& config);

// The bytes alone.
std::string ConfigFileText(const SystemConfig& config);

// A text as the file can hold it: each double quote becomes an apostrophe and the text is cut to
// 254 characters, so that it reads back unchanged.
std::string MendedText(std::string_view text);

}  // namespace vantorel
