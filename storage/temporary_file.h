#pragma once
// A file made whole beside its destination before it takes the destination's name, so that the
// destination is at every moment either what it was or the complete new file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "storage/file_system.h"
#include "storage/path_name.h"

namespace vantorel {

// The names a temporary file for `destination` may take while it is not committed: in the
// destination's directory, "." + the destination's last part + "." + the number of the process
// that made it, then nothing or "." and a number, then ".tmp". No operator gives a file such a
// name.
bool IsTemporaryName(std::string_view name, std::string_view destinationBaseName);

class TemporaryFile {
 public:
  enum class Replace { existing, never };

  // Creates the file in the directory of `destination`: without a name where the file system
  // allows, otherwise under a temporary name that no file has. It gets `permissionBits`, or
  // without them the bits of a new file. Gives the error number with which the directory refuses
  // it (EEXIST where every temporary name is taken).
  static Opened<TemporaryFile> Create(FileSystem& files, std::string destination,
                                      std::optional<unsigned> permissionBits);
  // Removes the file unless it was committed.
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  OutputFile& file() { return *file_; }

  // Whose refusal a failed Seal or Commit was: the directory's (the naming, the rename) or the
  // file's own (its sync, its close); and the system's error number.
  enum class Step { file, directory };
  struct StepFailed {
    Step step;
    int error;
  };

  // Syncs the file, gives it its temporary name and closes it: the file is complete and durable,
  // and only the rename is left, so that a caller can look once more at what it replaces.
  // Nothing once done; the step that failed otherwise.
  [[nodiscard]] std::optional<StepFailed> Seal();

  // What a commit ended with: where a step before the rename's end failed, that step, and the
  // destination is as it was and the temporary file is gone. Otherwise the file has the name,
  // and `unsynced` is the error number with which the directory then failed to sync (the rename
  // stands but is not known to be on disk); 0 where it synced, or where the file system offers
  // no sync of a directory and the rename's durability is its own.
  struct [[nodiscard]] Committed {
    std::optional<StepFailed> failed;
    int unsynced = 0;
  };

  // Seals the file where that is not done yet and renames it to the destination, replacing a
  // file there or never doing so; then syncs the directory.
  Committed Commit(Replace replace);
  // The same to another destination in the same directory, which becomes the file's destination:
  // for a file that takes the first of several names that is free. The temporary name stays the
  // one of the destination it was made for.
  Committed CommitAs(std::string destination, Replace replace);

 private:
  // Without a file yet: Create makes it.
  TemporaryFile(FileSystem& files, std::string destination);
  // Gives the file its temporary name where it has none: 0, or the error number.
  int NameIt();

  FileSystem& files_;
  std::string destination_;
  std::string directory_;
  std::string stem_;  // the temporary name up to the process number
  std::string name_;  // the temporary name; empty while the file has none
  std::unique_ptr<OutputFile> file_;
  bool sealed_ = false;
  bool committed_ = false;
};

}  // namespace vantorel
