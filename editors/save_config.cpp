#include "editors/save_config.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "config/config_file.h"
#include "config/failure.h"

namespace vantorel {

namespace {

constexpr int createLocation = 2120;
constexpr int closeLocation = 2590;  // the sync, the close and the rename of the new file
constexpr unsigned newFilePermissionBits = 0644;
constexpr int temporaryNameAttempts = 100;

Failure FailureAt(const FileError& error, int location) {
  return {FailureCodeFromErrno(error.error), location};
}

// Errors by which a file system says that it keeps no second names for a file.
bool HasNoLinks(int error) {
  return error == EPERM || error == EXDEV || error == ENOTSUP || error == EOPNOTSUPP ||
         error == EMLINK;
}

void RemoveQuietly(FileSystem& files, const std::string& name) {
  try {
    files.Remove(name);
  } catch (const FileError&) {
  }
}

// A new file in the same directory under a name no operator gives a file: "." + `forName` +
// the process number + ".tmp", another name where that one is taken.
std::unique_ptr<OutputFile> CreateTemporary(FileSystem& files, const std::string& forName,
                                            unsigned bits, std::string& name) {
  std::string stem = "." + forName + "." + std::to_string(::getpid());
  for (int attempt = 0;; ++attempt) {
    name = stem + (attempt == 0 ? "" : "." + std::to_string(attempt)) + ".tmp";
    try {
      return files.CreateExclusive(name, bits);
    } catch (const FileError& error) {
      if (error.error != EEXIST || attempt + 1 == temporaryNameAttempts) throw;
    }
  }
}

// A copy of "QKT.CNF" under the backup name. The copy is made whole under a temporary name and
// then moved to the backup name only where no file has that name, so that no half backup, which
// no later save would replace, is ever left.
void CopyToBackup(FileSystem& files) {
  auto in = files.OpenForReading(configFileName);
  unsigned bits = files.PermissionBits(configFileName).value_or(newFilePermissionBits);
  std::string temporary;
  auto out = CreateTemporary(files, backupFileName, bits, temporary);
  try {
    char buffer[8192];
    while (std::size_t n = in->Read(buffer, sizeof buffer)) out->Write({buffer, n});
    out->Sync();
    out->Close();
    files.RenameNoReplace(temporary, backupFileName);
  } catch (const FileError&) {
    out.reset();
    RemoveQuietly(files, temporary);
    throw;
  }
}

// The first save keeps the old file as the backup. The old file never moves and an existing
// backup is never replaced; a backup that cannot be made is no reason not to save.
void KeepBackup(FileSystem& files) {
  try {
    files.Link(configFileName, backupFileName);
  } catch (const FileError& linkError) {
    if (!HasNoLinks(linkError.error)) return;  // no old file, a backup already, or worse
    try {
      CopyToBackup(files);
    } catch (const FileError&) {
    }
  }
}

// The new content goes to a temporary file that replaces "QKT.CNF" in one step once it is
// complete on the disk; until then "QKT.CNF" stays exactly as it was.
void ReplaceConfigFile(FileSystem& files, const SystemConfig& config) {
  unsigned bits = newFilePermissionBits;
  try {
    // A write-protected "QKT.CNF" is not replaced behind its owner's back: the save fails as
    // opening it for writing would.
    files.CheckWritable(configFileName);
    bits = files.PermissionBits(configFileName).value_or(newFilePermissionBits);
  } catch (const FileError& error) {
    throw FailureAt(error, createLocation);
  }
  std::string temporary;
  std::unique_ptr<OutputFile> out;
  try {
    out = CreateTemporary(files, configFileName, bits, temporary);
  } catch (const FileError& error) {
    throw FailureAt(error, createLocation);
  }
  try {
    WriteConfigFile(config, *out);  // a failing line throws its own location
    try {
      out->Sync();
      out->Close();
      files.Rename(temporary, configFileName);
    } catch (const FileError& error) {
      throw FailureAt(error, closeLocation);
    }
  } catch (...) {
    out.reset();
    RemoveQuietly(files, temporary);
    throw;
  }
  // The new file is in place and complete; a directory that cannot be synced (some file
  // systems refuse it) only leaves the rename's durability to the system, so the save stands.
  try {
    files.SyncDirectory();
  } catch (const FileError&) {
  }
}

}  // namespace

std::string StampLine(const Date& date, const std::string& systemFile) {
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return "Conf. on " + std::string(text) + " for " + systemFile;
}

void SaveConfig(Dialogue& dialogue) {
  // The stamp names the system file as the file holds it: a name loaded with a double quote
  // would otherwise end the stamp's text early when it is read back.
  dialogue.config.stampLine = StampLine(dialogue.today(), MendedText(dialogue.config.systemFile));
  KeepBackup(dialogue.files);
  ReplaceConfigFile(dialogue.files, dialogue.config);
  dialogue.console.PrintText("  Configuration file saved to Disk. Old file named to *.bak");
  dialogue.console.EndLine();
  dialogue.console.ClearScreen();
}

}  // namespace vantorel
