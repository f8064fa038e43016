#pragma once
// The load that every command and report makes: "QKT.CNF" or another file loaded exactly as a
// run loads it, with every field it read, the key of each, and where the reading stopped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "config/number_text.h"
#include "config/system_config.h"
#include "storage/file_system.h"

namespace vantorel {

// A field of the file as a load collected it, and the key of the setting it was read into.
// A text field of 255 characters or more, as it stands in the file beyond what a load takes of
// it: its length up to its closing quote (of a quoted text) or the comma or line end that ends
// it, and where the line that holds its end ends.
struct WrittenText {
  std::uint64_t length = 0;
  bool atLeast = false;       // the file ends first, or it runs on beyond what is read of it
  std::uint64_t lineEnd = 0;  // the offset after the line end that follows it
};

struct CollectedField {
  ConfigKey key;
  bool isText = false;
  int location = 0;
  TextPosition start;
  std::string text;
  bool quoted = false;
  NumberScan number{};                 // a number field: what the load read it as
  std::optional<WrittenText> written;  // a text of 255 characters or more, read again
};

// The NUL bytes (code 0) of the part of a file that a load read, which a file damaged by a
// crash or a full disk often holds where its content should be.
struct NulBytes {
  std::uint64_t count = 0;
  TextPosition first;  // where the first stands, when there is one
};

// A load of a file and what a report on the file needs of it.
struct ObservedLoad {
  std::string name;                // the file loaded, as the file system names it
  std::optional<Failure> failure;  // empty when the file loads
  SystemConfig config;             // when it loads
  LoadedFile file;                 // what it read, when it loads
  std::vector<CollectedField> fields;
  std::optional<ReadStop> stop;  // empty when the file could not be opened
  NulBytes nulBytes;             // up to where the reading stopped
};

// Loads the file `name` ("QKT.CNF" unless told) through `files` exactly as a run loads
// "QKT.CNF", recording each field and where the reading stopped.
ObservedLoad ObserveLoad(FileSystem& files, const std::string& name = configFileName);

}  // namespace vantorel
