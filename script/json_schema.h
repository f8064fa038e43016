#pragma once
// The JSON Schema (draft 2020-12) of the document that --print=json prints and --load reads,
// walked from the table of fields: each member's type and range, and the screens' words for it.

#include <string>

namespace vantorel {

// The schema as one JSON document, for --print=schema.
std::string ConfigSchema();

}  // namespace vantorel
