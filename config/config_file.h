#pragma once
// The configuration file "QKT.CNF": the field reader, LoadConfig and WriteConfigFile.

#include <string>
#include <string_view>

#include "config/file_system.h"
#include "config/system_config.h"

namespace vantorel {

class FieldObserver;  // config/field_reader.h

inline constexpr const char* configFileName = "QKT.CNF";
inline constexpr const char* backupFileName = "QKTCNF.BAK";

// Opens "QKT.CNF" through `files` and reads every field into a fresh record. Any failure throws
// Failure with its code and the location of the step (a missing file: 53 at fileOpenLocation).
SystemConfig LoadConfig(FileSystem& files);

// The same reading over bytes already in memory (`bytes` stands for the whole file).
SystemConfig LoadConfigFromBytes(std::string_view bytes);

// The same two loads, telling `observer` of every field collected and of where the reading
// stopped, with the bytes after the stamp's line, read no further than one byte past those
// already held (ByteSource::MeasureRest). They load and fail exactly as the two above do; only a
// failing read of that one byte fails besides, at the stamp's location.
SystemConfig LoadConfig(FileSystem& files, FieldObserver& observer);
SystemConfig LoadConfigFromBytes(std::string_view bytes, FieldObserver& observer);

// Writes every line of the layout to `out`, each ended by CR LF; a failing write throws Failure
// with the location of the line being written.
void WriteConfigFile(const SystemConfig& config, OutputFile& out);

// The whole file as WriteConfigFile writes it.
std::string ConfigFileText(const SystemConfig& config);

// A text as the file can hold it: each double quote becomes an apostrophe and the text is cut to
// 254 characters, so that it reads back unchanged.
std::string MendedText(std::string_view text);

}  // namespace vantorel
