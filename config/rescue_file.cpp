/*
 * Fills and seals one temporary file, then offers it the numbered names in turn, so the content is
 * written once however many names are taken.
 */
#include "config/rescue_file.h"

#include <cerrno>
#include <memory>

#include "config/config_file.h"
#include "storage/temporary_file.h"

namespace vantorel {

std::string RescueFileName(int number) {
  if (number == 0) return rescueFileName;
  return "QKTCNF" + std::to_string(number) + ".SAV";
}

RescueWritten WriteRescueFile(FileSystem& files, const SystemConfig& config,
                              unsigned permissionBits) {
  Opened<TemporaryFile> made = TemporaryFile::Create(files, rescueFileName, permissionBits);
  if (!made.file) return {{}, made.error};
  TemporaryFile& copy = *made.file;
  try {
    copy.file().Write(ConfigFileText(config));
  } catch (const FileError& error) {
    return {{}, error.error};  // the file begun goes with `made`
  }
  if (const std::optional<TemporaryFile::StepFailed> failed = copy.Seal()) {
    return {{}, failed->error};
  }
  for (int number = 0;; ++number) {
    std::string name = RescueFileName(number);
    // The commit itself finds out whether the name is taken; a look beforehand could be out of
    // date by then.
    const std::optional<TemporaryFile::StepFailed> failed =
        copy.CommitAs(name, TemporaryFile::Replace::never).failed;
    if (!failed) return {std::move(name), 0};
    // Only a taken name leads to the next number; the last one tried is 999.
    if (failed->error != EEXIST || number + 1 == rescueNameAttempts) return {{}, failed->error};
  }
}

}  // namespace vantorel
