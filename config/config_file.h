#pragma once
// The configuration file "QKT.CNF": the field reader, LoadConfig and WriteConfigFile.

#include <string>
#include <string_view>

#include "config/file_system.h"
#include "config/system_config.h"

namespace vantorel {

inline constexpr const char* configFileName = "QKT.CNF";
inline constexpr const char* backupFileName = "QKTCNF.BAK";

// Opens "QKT.CNF" through `files` and reads every field into a fresh record. Any failure throws
// Failure with its code and the location of the step (a missing file: 53 at 310).
SystemConfig LoadConfig(FileSystem& files);

// The same reading over bytes already in memory (`bytes` stands for the whole file).
SystemConfig LoadConfigFromBytes(std::string_view bytes);

// Writes every line of the layout to `out`, each ended by CR LF; a failing write throws Failure
// with the location of the line being written.
void WriteConfigFile(const SystemConfig& config, OutputFile& out);

// The whole file as WriteConfigFile writes it.
std::string ConfigFileText(const SystemConfig& config);

// A text as the file can hold it: each double quote becomes an apostrophe and the text is cut to
// 254 characters, so that it reads back unchanged.
std::string MendedText(std::string_view text);

}  // namespace vantorel
