#include "control/rescue.h"

#include <cstring>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/rescue_file.h"
#include "control/escaped_text.h"
#include "editors/save_config.h"

namespace vantorel {

namespace {

constexpr unsigned newFilePermissionBits = 0644;
constexpr unsigned ownerOnlyBits = 0600;

// What a save of `config` writes, the stamp left out.
std::string SavedText(SystemConfig config) {
  config.stampLine.clear();
  return ConfigFileText(config);
}

std::string PathIn(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

bool HasUnsavedChanges(const SystemConfig& loaded, const SystemConfig& current, FileSystem& files) {
  const std::string text = SavedText(current);
  if (text == SavedText(loaded)) return false;
  try {
    return text != SavedText(LoadConfig(files));  // a save may have completed just before
  } catch (const Failure&) {
    return true;
  }
}

std::string SpareDirectory(const char* tmpdir) {
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  return "/tmp";
}

RescueCopy WriteRescueCopy(const Dialogue& dialogue, const std::string& hereName, FileSystem& spare,
                           const std::string& spareName) {
  SystemConfig config = dialogue.config;
  config.stampLine = StampLine(dialogue.today(), config.systemFile);
  RescueCopy copy;
  // The bits of "QKT.CNF", which the copy is to replace, read and write only; always readable
  // and writable by its owner.
  unsigned bits = newFilePermissionBits;
  try {
    bits = dialogue.files.PermissionBits(configFileName).value_or(bits) & 0666;
  } catch (const FileError&) {
  }
  bits |= ownerOnlyBits;
  try {
    copy.path = PathIn(hereName, WriteRescueFile(dialogue.files, config, bits));
    return copy;
  } catch (const FileError& error) {
    copy.error = error.error;
  }
  try {
    // A directory shared with others: the copy is for its owner's eyes only.
    copy.path = PathIn(spareName, WriteRescueFile(spare, config, bits & ownerOnlyBits));
    copy.error = 0;
  } catch (const FileError& error) {
    copy.error = error.error;
  }
  return copy;
}

std::string RescueMessage(const RescueCopy& copy, const std::string& hereName) {
  if (copy.path.empty()) {
    return std::string(
               "vantorel-config: the changes of this run were not saved, and no copy of "
               "them could be written: ") +
           std::strerror(copy.error) + "\n";
  }
  return "vantorel-config: the changes of this run were not saved; they are in " +
         EscapedText(copy.path) + ": vantorel-config -C '" + EscapedText(hereName) +
         "' --restore '" + EscapedText(copy.path) + "' puts them in place\n";
}

}  // namespace vantorel
