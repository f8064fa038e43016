#include "config/rescue_file.h"

#include <cerrno>
#include <memory>

#include "config/config_file.h"

namespace vantorel {

std::string RescueFileName(int number) {
  if (number == 0) return rescueFileName;
  return "QKTCNF" + std::to_string(number) + ".SAV";
}

std::string WriteRescueFile(FileSystem& files, const SystemConfig& config,
                            unsigned permissionBits) {
  const std::string text = ConfigFileText(config);
  for (int number = 0;; ++number) {
    const std::string name = RescueFileName(number);
    std::unique_ptr<OutputFile> out = CreateIfFree(files, name, permissionBits);
    if (!out) {
      if (number + 1 < rescueNameAttempts) continue;
      throw FileError{EEXIST};
    }
    try {
      out->Write(text);
      out->Sync();
      out->Close();
    } catch (const FileError&) {
      out.reset();
      ErrorOf([&] { files.Remove(name); });
      throw;
    }
    return name;
  }
}

}  // namespace vantorel
