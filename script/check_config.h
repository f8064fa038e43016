#pragma once
// --check: what a load of "QKT.CNF" would do, told in plain lines, changing nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_fields.h"
#include "config/config_file.h"
#include "config/failure.h"
#include "config/field_reader.h"
#include "config/number_text.h"
#include "config/system_config.h"
#include "script/exit_status.h"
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

// A failed load as one line: "NAME:LINE:COLUMN: failure CODE in line# LOCATION: " and what
// happened there, in words. Texts from the file are escaped. `notOpened`, where given, says
// instead of the system's words why a file that did not open was refused. NAME is `shownName`,
// the file as the message names it, or else the name it was loaded by.
std::string FailureLine(const ObservedLoad& load, std::string_view notOpened = {},
                        std::string_view shownName = {});

struct CheckReport {
  ExitStatus status = ExitStatus::clean;
  std::vector<std::string> lines;  // the warnings, or the failure (a warning of NUL bytes before
                                   // it), then a summary line
};

// One finding of --check on a file that loads, and whether it is something a save would not
// write back as the file holds it.
struct Warning {
  std::string line;
  bool saveChanges = false;
};

// Every warning of a load that succeeded, in this order: NUL bytes (the file may be damaged);
// for each field, a text a save would change (a double quote, more than 254 characters), a
// control character in a text, a number field that holds more than a number or one the reader
// does not take (never one merely spelt otherwise than a save spells it: a save writes the value
// read, which reads back the same); bytes after the stamp's line. A field that holds NUL bytes
// is told of by the first warning alone. Each line names the file as `shownName` does, or else by
// the name it was loaded by.
std::vector<Warning> Warnings(const ObservedLoad& load, std::string_view shownName = {});

// Whether a save would write `field` of a load that succeeded otherwise than the file holds it:
// a number field that holds more than a number, none, or one the reader does not take; a text
// with a double quote or of more than 254 characters. Never the stamp: every save writes it.
bool SaveChangesField(const CollectedField& field);

// Whether a number field of a load that succeeded holds no number at all (N/A, a tab before
// the digits), which reads as 0; an empty field is 0 as the file means it.
bool HoldsNoNumber(const CollectedField& field);

// "LINE:COLUMN: KEY: the field ... holds no number; ..." for such a field.
std::string NoNumberWarning(const CollectedField& field, std::string_view key);

// Why a script's value cannot give back the text of `field`, as --print=keys and --print=json
// print it: a double quote, a NUL byte, more than 254 characters; nothing for the stamp, which
// a load passes over, and for every other field.
std::optional<std::string> TextNotLoadedBack(const CollectedField& field);

// "LINE:COLUMN: KEY: the text ... holds a double quote, which --load does not take back ..." for
// such a field.
std::string NotLoadedBackWarning(const CollectedField& field, std::string_view key);

CheckReport CheckConfig(FileSystem& files);

}  // namespace vantorel
