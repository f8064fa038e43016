#include "config/rescue_file.h"

#include <cerrno>
#include <memory>

#include "config/config_file.h"

namespace vantorel {

std::string RescueFileName(int number) {
  if (number == 0) return rescueFileName;
  return "QKTCNF" + std::to_string(number) + ".SAV";
}

RescueWritten WriteRescueFile(FileSystem& files, const SystemConfig& config,
                              unsigned permissionBits) {
  const std::string text = ConfigFileText(config);
  for (int number = 0;; ++number) {
    const std::string name = RescueFileName(number);
    Opened<OutputFile> out = files.CreateExclusive(name, permissionBits);
    if (out.error == EEXIST && number + 1 < rescueNameAttempts) continue;
    if (!out.file) return {{}, out.error};
    try {
      out.file->Write(text);
      out.file->Sync();
      out.file->Close();
    } catch (const FileError& error) {
      out.file.reset();
      (void)files.Remove(name);
      return {{}, error.error};
    }
    return {name, 0};
  }
}

}  // namespace vantorel
