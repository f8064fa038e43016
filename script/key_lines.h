#pragma once
// The key-line form of a record: one KEY=VALUE line for each setting in use, as --print=keys
// prints it, --load and --edit read it back, and --diff and -v compare records in it.

#include <string>
#include <vector>

#include "config/config_keys.h"
#include "config/system_config.h"
#include "script/script_text.h"

namespace vantorel {

// "KEY=VALUE" of `key` in `config`, the value as --load reads it back.
std::string KeyLine(const SystemConfig& config, const ConfigKey& key, const TextEncoding& encoding);

// The KEY=VALUE line of every setting `config` has in use, in file order, the stamp last.
std::vector<std::string> KeyLines(const SystemConfig& config, const TextEncoding& encoding);

// A "-KEY=VALUE" line for each setting of `old` and a "+KEY=VALUE" line for each of `next` that
// differ, counts and entries in use compared; the stamps only `withStamp`.
std::vector<std::string> DiffLines(const SystemConfig& old, const SystemConfig& next,
                                   bool withStamp, const TextEncoding& encoding);

// The lines as one text, each with its line end.
std::string JoinedLines(const std::vector<std::string>& lines);

}  // namespace vantorel
