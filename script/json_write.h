#pragma once
// The record as the JSON document that --print=json prints and --load reads back
// (script/json_load): the writer beside the reader.

#include <string>

#include "config/system_config.h"

namespace vantorel {

// The record as one JSON object.
std::string ConfigJson(const SystemConfig& config);

}  // namespace vantorel
