/*
 * Tells whether a run holds changes that no save has written, puts them into a rescue file in the
 * first directory that takes one, and words the line that reports it. RescueChanges sets up the
 * spare directories and hands over to WriteRescueCopy, whose RescueCopy is what RescueMessage
 * reads. A directory's refusal is recorded and the next one tried.
 */
#include "control/rescue.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/failure.h"
#include "config/rescue_file.h"
#include "config/save_file.h"
#include "script/escaped_text.h"
#include "storage/path_name.h"

namespace vantorel {

namespace {

constexpr unsigned newFilePermissionBits = 0644;
constexpr unsigned ownerOnlyBits = 0600;

// What a save of `config` writes, the stamp left out.
std::string SavedText(SystemConfig config) {
  config.stampLine.clear();
  return ConfigFileText(config);
}

}  // namespace

bool HasUnsavedChanges(const SystemConfig& loaded, const SystemConfig& current, FileSystem& files) {
  const std::string text = SavedText(current);
  // Comparing with the loaded record first spares reading the file when nothing was changed.
  if (text == SavedText(loaded)) return false;
  try {
    return text != SavedText(LoadConfig(files));  // a save may have completed just before
  } catch (const Failure&) {
    // A file that cannot be loaded cannot be shown to hold the changes, so they count as unsaved.
    return true;
  }
}

RescueCopy WriteRescueCopy(const Dialogue& dialogue, const std::string& hereName,
                           const std::vector<PrivatePlace>& spares) {
  SystemConfig config = dialogue.config;
  config.stampLine = StampLine(dialogue.today(), config.systemFile);
  RescueCopy copy;
  // The bits of "QKT.CNF", which the copy is to replace, read and write only; always readable
  // and writable by its owner.
  unsigned bits = newFilePermissionBits;
  try {
    // Mode 0755 gives 0644 here; 0440 stays 0440, which the owner's bits below raise to 0640, and
    // a spare directory's copy then gets 0600. Where the mode cannot be read, 0644 stands.
    bits = dialogue.files.PermissionBits(configFileName).value_or(bits) & 0666;
  } catch (const FileError&) {
  }
  bits |= ownerOnlyBits;
  std::vector<PrivatePlace> places{{&dialogue.files, hereName}};
  places.insert(places.end(), spares.begin(), spares.end());
  for (std::size_t i = 0; i < places.size(); ++i) {
    // A spare directory is shared with others: a copy there is for its owner's eyes only.
    const unsigned placeBits = i == 0 ? bits : bits & ownerOnlyBits;
    const RescueWritten written = WriteRescueFile(*places[i].files, config, placeBits);
    if (written.error == 0) {
      copy.path = JoinedPath(places[i].directory, written.name);
      // Earlier refusals stay listed, but the last one's error must not outlive a success.
      copy.error = 0;
      return copy;
    }
    copy.error = written.error;
    copy.refusals.push_back({places[i].directory, written.error});
  }
  return copy;
}

RescueCopy RescueChanges(const Dialogue& dialogue, const std::string& hereName, const char* tmpdir,
                         const std::string& fallback) {
  const std::vector<std::string> names = SpareDirectories(tmpdir, fallback);
  std::vector<PosixFileSystem> files(names.begin(), names.end());
  std::vector<PrivatePlace> spares;
  // `files` has its full size before any pointer into it is taken; growing it afterwards could
  // leave those in `spares` dangling.
  for (std::size_t i = 0; i < names.size(); ++i) spares.push_back({&files[i], names[i]});
  return WriteRescueCopy(dialogue, hereName, spares);
}

std::string RescueMessage(const RescueCopy& copy, const std::string& hereName) {
  // The empty path, not `error`, selects the report of failure.
  if (copy.path.empty()) {
    std::string line =
        "vantorel-config: the changes of this run were not saved, and no copy of them could be "
        "written:";
    for (std::size_t i = 0; i < copy.refusals.size(); ++i) {
      line += (i == 0 ? " " : "; ") + EscapedText(copy.refusals[i].directory) + ": " +
              std::strerror(copy.refusals[i].error);
    }
    return line + "\n";
  }
  return "vantorel-config: the changes of this run were not saved; they are in " +
         EscapedText(copy.path) + ": vantorel-config -C " + ShellWord(hereName) + " --restore " +
         ShellWord(copy.path) + " puts them in place\n";
}

}  // namespace vantorel
