#pragma once
// The history of saves: a folder beside the file that a save writes (the final target where
// "QKT.CNF" is a link), named "." + that file's name + ".history" (".QKT.CNF.history"), which
// holds one file per version, named by its number from 1 up. A version file is a header of
// "key: value" lines, an empty line, and the bytes of "QKT.CNF" as that version held them:
//
//   vantorel-config version
//   number: 3
//   time: 1767578737           (seconds since 1970, UTC)
//   how: set                   (found, dialogue, set, load, edit, restore, rollback)
//   rollback-to: 1             (a rollback only)
//   operator: root             (none for a version found)
//   sudo-user: alice           (where the run came through sudo)
//   host: planning-1
//   change: tapCount =3 =4     (key, old and new value; "-" where the entry was not in use)
//   bytes: 1234
//   digest: 0123456789abcdef   (FNV-1a of the lines before it and the bytes)
//
// Every value is ASCII: a byte below 0x21, above 0x7e, or a backslash is written "\xHH". A
// version is made whole under a temporary name (".N.tmp") and only then given its number, so a
// version with its number is whole unless a power cut took what was never synced; the count of
// bytes and the digest tell that one, and the next save removes it. Once the save has accepted
// its target, the file on disk is compared with the newest whole version: where they differ, it
// is recorded as a version "found", with its modification time and no operator, before the
// save's own. The versions' temporaries are made (empty) and the oldest pruned before the save,
// so that its sync takes those names along; their bytes and numbers come only once the save has
// completed, and a save that fails leaves neither. The folder itself is made only after the
// first save that completes.
//
// The folder and every version take the owner, group and permission bits of the file (a
// directory also searchable where it is readable), never wider: where the group cannot be given,
// the group has no bits. Nothing in the folder is followed through a link, opened unless it is a
// regular file, or read as a version where it has another name; nothing there but a version or
// a temporary of the history's own is ever removed or replaced.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/save_file.h"
#include "config/system_config.h"
#include "storage/file_system.h"

namespace vantorel {

inline constexpr unsigned long defaultVersionsKept = 50;
// The most bytes a version file may hold: far more than any "QKT.CNF" with its header.
inline constexpr std::size_t maxVersionBytes = 4 << 20;

enum class VersionKind { found, dialogue, set, load, edit, restore, rollback };

std::string_view KindName(VersionKind kind);

// Who made a save, and where.
struct Operator {
  std::string login;
  std::string sudoUser;  // empty where the run did not come through sudo
  std::string host;
};

// One setting that a version changed from the one before it: its key, and its value before and
// after as a key line holds it (a number's shortest text, a text's bytes); nothing where the
// entry was not in use.
struct SettingChange {
  std::string key;
  std::optional<std::string> old;
  std::optional<std::string> next;
  bool operator==(const SettingChange&) const = default;
};

struct Version {
  unsigned long number = 0;
  std::int64_t time = 0;
  VersionKind how = VersionKind::found;
  unsigned long rollbackTo = 0;  // for a rollback: the version it made the file again
  std::optional<Operator> who;   // none for a version found
  std::vector<SettingChange> changes;
  std::string bytes;  // of "QKT.CNF"
};

// How a save is to be recorded: its kind, who made it, when, and how many versions to keep (0:
// none, and no history is read or written).
struct VersionOrigin {
  VersionKind how = VersionKind::set;
  unsigned long rollbackTo = 0;
  Operator who;
  std::int64_t time = 0;
  unsigned long keep = defaultVersionsKept;
};

// How many versions VANTOREL_HISTORY asks to keep: a whole number, 0 for none;
// `defaultVersionsKept` where it is unset, empty or no such number.
unsigned long VersionsKept(const char* variable);

// This run's origin for a save of kind `how`: the login name (LoginName: LOGNAME, or the real
// user's name where it is unset), SUDO_USER, the host's name, the time now and VANTOREL_HISTORY;
// where that keeps no versions, only the kind and the 0.
VersionOrigin ThisRun(VersionKind how, unsigned long rollbackTo = 0);

// The history folder of the file `target` (a name with its links followed).
std::string HistoryFolderOf(const std::string& target);

// A version's file and the version read back from one; nothing where it is no whole version
// (cut short, its header damaged, another number than `number`).
std::string VersionFileText(const Version& version);
std::optional<Version> ParseVersionFile(std::string_view text, unsigned long number);

// The settings that differ between two records, in file order, the stamp left out.
std::vector<SettingChange> SettingChanges(const SystemConfig& old, const SystemConfig& next);

// `config` saved as SaveConfigFile saves it, and recorded in the history: the file found on
// disk first where the newest version is not it, then the save, whose changes are told from
// `before` (the record loaded from the file) or, without it, from the file found. The history
// never fails the save: where it cannot be kept, `historyNotKept` of the result says why.
SaveFileResult SaveWithHistory(FileSystem& files, const SystemConfig& config,
                               const std::optional<LoadedFile>& loaded, const VersionOrigin& origin,
                               const SystemConfig* before = nullptr);

// The versions of the history of "QKT.CNF", newest first, each with its bytes; what could not be
// read as a version, one line each (its name and why); or why the folder cannot be read (none is
// no history: no versions and no error).
struct HistoryRead {
  std::string folder;
  std::vector<Version> versions;
  std::vector<std::string> passedOver;
  std::string error;
};
HistoryRead ReadHistory(FileSystem& files);

// Version `number` of that history, or why there is none.
struct VersionRead {
  std::optional<Version> version;
  std::string error;
};
VersionRead ReadVersion(FileSystem& files, unsigned long number);

// A version's number as a command names it, "@N" (N from 1, no leading zero); nothing for any
// other name ("./@3" names a file).
std::optional<unsigned long> VersionNamed(std::string_view name);

}  // namespace vantorel
