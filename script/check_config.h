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
#include "script/observed_load.h"
#include "storage/file_system.h"

namespace vantorel {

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

// CheckConfig over `files` with the warnings of the names beside it first (NameWarnings). A file
// that loads cleanly but has such a warning checks with status 3.
CheckReport CheckConfigAndBackup(FileSystem& files);

}  // namespace vantorel
