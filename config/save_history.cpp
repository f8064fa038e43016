#include "config/save_history.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>

#include "config/config_keys.h"
#include "config/failure.h"
#include "config/login_name.h"
#include "storage/path_name.h"

namespace vantorel {

namespace {

constexpr std::string_view firstLine = "vantorel-config version";

constexpr std::pair<VersionKind, std::string_view> kindNames[] = {
    {VersionKind::found, "found"},       {VersionKind::dialogue, "dialogue"},
    {VersionKind::set, "set"},           {VersionKind::load, "load"},
    {VersionKind::edit, "edit"},         {VersionKind::restore, "restore"},
    {VersionKind::rollback, "rollback"},
};

std::optional<VersionKind> KindNamed(std::string_view name) {
  for (const auto& [kind, each] : kindNames) {
    if (each == name) return kind;
  }
  return std::nullopt;
}

// A whole number of digits alone, no leading zero (0 itself aside); nothing for anything else.
std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  if (text.empty() || text.size() > 18 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// The digest of a version's header and bytes (FNV-1a, 64 bits), so that a version whose data a
// power cut lost while its length was kept is no version either.
std::uint64_t Digest(std::string_view header, std::string_view bytes) {
  std::uint64_t digest = 14695981039346656037ull;
  for (const std::string_view part : {header, bytes}) {
    for (const char c : part) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return digest;
}

std::string HexText(std::uint64_t value) {
  char text[17];
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = "0123456789abcdef"[value & 15];
  text[16] = '\0';
  return text;
}

// A value as a header line holds it: printable ASCII, every other byte (the blank and the
// backslash among them) as "\xHH".
std::string Escaped(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f && byte != '\\') {
      text += c;
      continue;
    }
    text += "\\x";
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::optional<std::string> Unescaped(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      bytes += text[i];
      continue;
    }
    unsigned value = 0;
    if (i + 4 > text.size() || text[i + 1] != 'x') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + i + 2, text.data() + i + 4, value, 16);
    if (error != std::errc() || end != text.data() + i + 4) return std::nullopt;
    bytes += static_cast<char>(value);
    i += 3;
  }
  return bytes;
}

std::string ValueField(const std::optional<std::string>& value) {
  return value ? "=" + Escaped(*value) : "-";
}

std::optional<std::optional<std::string>> ValueOfField(std::string_view field) {
  if (field == "-") return std::optional<std::string>();
  if (!field.starts_with('=')) return std::nullopt;
  std::optional<std::string> value = Unescaped(field.substr(1));
  if (!value) return std::nullopt;
  return value;
}

std::optional<SettingChange> ChangeOfLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::optional<std::string> key = Unescaped(line.substr(0, first));
  const auto old = ValueOfField(line.substr(first + 1, second - first - 1));
  const auto next = ValueOfField(line.substr(second + 1));
  if (!key || !old || !next) return std::nullopt;
  return SettingChange{*key, *old, *next};
}

// The text of an error number for a message.
std::string ErrorText(int error) {
  return std::strerror(error);
}

// A name as a message shows it: its bytes that are no printable ASCII escaped.
std::string Shown(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    text += byte >= 0x20 && byte < 0x7f ? std::string(1, c) : Escaped(std::string_view(&c, 1));
  }
  return text;
}

// What of a file's status the history takes: owner, group and the bits of a file; a directory
// is searchable where it is readable, and its owner may always work in it.
unsigned FileBits(unsigned bits) {
  return bits & 0666;
}
// A version's bits while its owner and group may still be this user's: its group no more than
// everybody else may, so that none of this user's group reads what others may not.
unsigned MadeBits(unsigned bits) {
  const unsigned others = bits & 06;
  return (bits & 0600) | others | (bits & (others << 3));
}
unsigned FolderBits(unsigned bits) {
  return 0700 | (bits & 066) | ((bits & 044) >> 2);
}

// The temporary name of version `number` while it is made.
std::string TemporaryName(std::uint64_t number) {
  return "." + std::to_string(number) + ".tmp";
}

bool IsHistoryTemporary(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(".tmp")) return false;
  return WholeNumber(name.substr(1, name.size() - 5)).has_value();
}

// A regular file with no other name: what a version is. Anything else is left alone.
bool IsOwn(const NameStatus& status) {
  return status.status && status.status->kind == FileKind::regular && status.status->links == 1;
}

// The folder of the history of "QKT.CNF" held open, with the directory of the file and the
// file's name in it.
struct Folder {
  std::unique_ptr<HeldDirectory> parent;
  std::unique_ptr<HeldDirectory> folder;
  std::string target;        // the file's name in `parent`
  std::string name;          // the folder as messages name it
  std::string folderName;    // its name in `parent`
  std::string error;         // why it could not be held; empty with no folder: there is none
  bool unsupported = false;  // a file system that holds no directories
};

// "QKT.CNF" with its links followed, for the commands that read the history (which may follow
// any link: what they show goes to the operator).
std::string LinkTarget(FileSystem& files) {
  const ResolvedName resolved = FollowLinks(files, configFileName);
  return resolved.error == 0 ? resolved.name : std::string(configFileName);
}

// The folder beside `target`, "QKT.CNF" with its links followed, where there is one.
Folder OpenFolder(FileSystem& files, const std::string& target) {
  Folder held;
  held.name = Shown(HistoryFolderOf(target));
  held.target = BaseNameOf(target);
  Opened<HeldDirectory> parent = files.OpenHeldDirectory(DirectoryOf(target));
  if (!parent.file) {
    held.unsupported = parent.error == ENOSYS;
    held.error = Shown(DirectoryOf(target)) + ": " + ErrorText(parent.error);
    return held;
  }
  held.folderName = BaseNameOf(HistoryFolderOf(target));
  Opened<HeldDirectory> folder = parent.file->OpenDirectory(held.folderName);
  held.parent = std::move(parent.file);
  if (!folder.file) {
    if (folder.error == ENOENT) return held;
    const bool notDirectory = folder.error == ELOOP || folder.error == ENOTDIR;
    held.error = held.name + ": " + (notDirectory ? "not a directory" : ErrorText(folder.error));
    return held;
  }
  held.folder = std::move(folder.file);
  return held;
}

// The numbers of the versions in the folder, in order (a version's name is its number, with no
// leading zero); or the listing's error.
std::vector<std::uint64_t> Entries(HeldDirectory& folder, int& error,
                                   std::vector<std::string>* others) {
  DirectoryListing listing = folder.List();
  error = listing.error;
  std::vector<std::uint64_t> entries;
  entries.reserve(listing.names.size());
  for (std::string& name : listing.names) {
    const std::optional<std::uint64_t> number = WholeNumber(name);
    if (!number || *number == 0) {
      if (others != nullptr) others->push_back(std::move(name));
      continue;
    }
    entries.push_back(*number);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The version file of version `number`, or why it is none; `own` tells whether it is a file of
// the history's own (a regular file with one name), which may be removed.
std::optional<Version> ReadEntry(HeldDirectory& folder, std::uint64_t number, std::string& why,
                                 bool& own) {
  own = false;
  const WholeFile whole = folder.ReadFile(std::to_string(number), maxVersionBytes);
  const int error = whole.error;
  if (error == ELOOP || error == EPERM || error == EISDIR) {
    why = "not a regular file: left alone";
    return std::nullopt;
  }
  if (error != 0) {
    why = ErrorText(error);
    return std::nullopt;
  }
  if (whole.status.links != 1) {
    why = "it has another name (a hard link): left alone";
    return std::nullopt;
  }
  own = true;
  std::optional<Version> version = ParseVersionFile(whole.bytes, number);
  if (!version) why = "cut short or damaged";
  return version;
}

// The settings of a file's bytes, the empty record for none; nothing where they do not load.
std::optional<SystemConfig> RecordOf(const std::optional<std::string>& bytes) {
  if (!bytes) return SystemConfig{};
  try {
    return LoadConfigFromBytes(*bytes);
  } catch (const Failure&) {
    return std::nullopt;
  }
}

std::vector<SettingChange> ChangesBetween(const std::optional<std::string>& old,
                                          const std::string& next) {
  const std::optional<SystemConfig> before = RecordOf(old);
  const std::optional<SystemConfig> after = RecordOf(next);
  if (!before || !after) return {};
  return SettingChanges(*before, *after);
}

// Gives `folder` the owner, group and bits that the file of `status` has, as far as it may.
void Guard(HeldDirectory& folder, const FileStatus& status) {
  const std::optional<FileStatus> now = folder.Status();
  unsigned bits = FolderBits(status.permissionBits);
  if (!now || now->owner != status.owner || now->group != status.group) {
    if (folder.ChangeOwner(status.owner, status.group) != 0 &&
        folder.ChangeOwner(std::nullopt, status.group) != 0) {
      bits &= ~070u;
    }
  }
  if (!now || (now->permissionBits & 07777) != bits) (void)folder.SetPermissionBits(bits);
}

// A version being made: its name taken under the temporary name, empty; its bytes, owner, bits
// and number still to come, once the save has made the file. An empty file costs the disk no
// space that the save might need.
struct Pending {
  std::unique_ptr<OutputFile> file;
  std::string temporary;
  std::string name;
  std::string text;  // what the version's file is to hold
};

// Begins version `version` under its temporary name, with the file's bits as far as they give
// this user's group no more than others (MadeBits). Gives why it could not be, or nothing.
std::optional<std::string> Begin(Folder& held, const Version& version, unsigned bits,
                                 Pending& pending) {
  pending.name = std::to_string(version.number);
  pending.temporary = TemporaryName(version.number);
  pending.text = VersionFileText(version);
  Opened<OutputFile> made = held.folder->CreateExclusive(pending.temporary, MadeBits(bits));
  if (!made.file) return held.name + ": " + ErrorText(made.error);
  pending.file = std::move(made.file);
  return std::nullopt;
}

// Removes a pending version's temporary.
void Discard(Folder& held, Pending& pending) {
  if (!pending.file) return;
  pending.file.reset();
  (void)held.folder->Remove(pending.temporary);
}

// Writes the pending version, gives it the owner, group and bits of the file of `status` (each
// only where the version was not made with it already) and then its number. Gives why it could
// not be, or nothing; the temporary is then gone.
std::optional<std::string> Finish(Folder& held, Pending& pending, const FileStatus& status) {
  const auto failed = [&](int error) {
    Discard(held, pending);
    return held.name + ": " + ErrorText(error);
  };
  try {
    pending.file->Write(pending.text);
    unsigned bits = FileBits(status.permissionBits);
    const std::optional<FileStatus> made = pending.file->Status();
    const bool owned = made && made->owner == status.owner && made->group == status.group;
    if (!owned && pending.file->ChangeOwner(status.owner, status.group) != 0 &&
        pending.file->ChangeOwner(std::nullopt, status.group) != 0) {
      bits &= ~070u;
    }
    // A file system that keeps no modes gives the version what it gives every file, the file's
    // own among them.
    if (!owned || (made->permissionBits & 07777) != bits) {
      if (const int error = pending.file->SetPermissionBits(bits);
          error != 0 && !IsNotKeptByFileSystem(error)) {
        return failed(error);
      }
    }
    pending.file->Close();
  } catch (const FileError& error) {
    return failed(error.error);
  }
  pending.file.reset();
  if (const int error = held.folder->RenameNoReplace(pending.temporary, pending.name)) {
    (void)held.folder->Remove(pending.temporary);
    return held.name + ": " + ErrorText(error);
  }
  return std::nullopt;
}

struct Prepared {
  Folder held;
  std::vector<std::uint64_t> versions;  // the numbers of the versions, oldest first
  std::uint64_t next = 1;
  std::optional<std::string> onDisk;  // the file's bytes before the save; none where missing
  std::optional<FileStatus> onDiskStatus;
  std::int64_t onDiskModified = 0;
  // The bytes and status above were read from the file itself, its modification time with them;
  // otherwise they are the bytes that the save found the file to hold, kept by the load.
  bool onDiskRead = false;
  bool folderMissing = false;  // made after the save, which the first version then follows
  std::string saved;           // the bytes that the save writes
  Pending found;               // the file on disk, where it is not the newest version
  Pending pending;             // the save's own version
  std::string error;
};

// The file on disk to be recorded as a version found: it is not the newest version.
void RecordFound(Prepared& prepared, const std::optional<Version>& newest) {
  Folder& held = prepared.held;
  Version found;
  found.number = prepared.next++;
  found.time = prepared.onDiskModified;
  found.how = VersionKind::found;
  // The first version is where the history starts: it changed nothing that the history knows.
  if (newest) found.changes = ChangesBetween(newest->bytes, *prepared.onDisk);
  found.bytes = *prepared.onDisk;
  if (std::optional<std::string> failed =
          Begin(held, found, prepared.onDiskStatus->permissionBits, prepared.found)) {
    prepared.error = std::move(*failed);
    held.folder.reset();
    return;
  }
  prepared.versions.push_back(found.number);
}

// The whole of the file as the load read it, where the load kept every byte: the save has
// compared the file with them once it accepted its target, so that they are what it holds.
const std::string* BytesLoadedWhole(const std::optional<LoadedFile>& loaded) {
  if (!loaded || !loaded->existed || !loaded->size) return nullptr;
  if (*loaded->size != loaded->bytesRead || loaded->bytes.size() != loaded->bytesRead) {
    return nullptr;
  }
  return &loaded->bytes;
}

// The file on disk read through one descriptor, its bytes, status and modification time. Gives
// false, with the reason, where it cannot be read; a file that is not there is none.
bool ReadOnDisk(Prepared& prepared) {
  Folder& held = prepared.held;
  WholeFile file = held.parent->ReadFile(held.target, maxVersionBytes);
  if (file.error != 0 && file.error != ENOENT) {
    prepared.error = Shown(held.target) + ": " + ErrorText(file.error);
    held.folder.reset();
    return false;
  }
  prepared.onDiskRead = true;
  prepared.onDisk.reset();
  prepared.onDiskStatus.reset();
  if (file.error == 0) {
    prepared.onDisk = std::move(file.bytes);
    prepared.onDiskStatus = file.status;
    prepared.onDiskModified = file.modified;
  }
  return true;
}

// The history held for a save of `target`, its versions known, the file on disk recorded where
// it is new. The file is read only where the load did not keep it whole, or where it is to be
// recorded (a version found takes its bytes and time from the file itself).
Prepared Prepare(FileSystem& files, const SaveTarget& target,
                 const std::optional<LoadedFile>& loaded) {
  Prepared prepared;
  prepared.held = OpenFolder(files, target.name);
  Folder& held = prepared.held;
  if (!held.parent) {
    if (!held.unsupported) prepared.error = held.error;
    return prepared;
  }
  const std::string* whole = BytesLoadedWhole(loaded);
  if (whole != nullptr && held.folder && target.old && target.old->kind == FileKind::regular) {
    prepared.onDisk = *whole;
    prepared.onDiskStatus = target.old;
  } else if (!ReadOnDisk(prepared)) {
    return prepared;
  }
  if (!held.folder) {
    prepared.error = held.error;
    prepared.folderMissing = held.error.empty();
    return prepared;
  }
  HeldDirectory& folder = *held.folder;
  // Under the run lock no other run makes a version: every temporary of the history's is stale.
  int error = 0;
  std::vector<std::string> others;
  std::vector<std::uint64_t> entries = Entries(folder, error, &others);
  if (error != 0) {
    prepared.error = held.name + ": " + ErrorText(error);
    held.folder.reset();
    return prepared;
  }
  for (const std::string& name : others) {
    if (!IsHistoryTemporary(name)) continue;
    const NameStatus status = folder.StatusOf(name);
    if (status.status && status.status->kind == FileKind::regular) (void)folder.Remove(name);
  }
  if (!entries.empty()) prepared.next = entries.back() + 1;
  // The newest whole version; those after it that are cut short are removed.
  std::optional<Version> newest;
  while (!entries.empty() && !newest) {
    std::string why;
    bool own = false;
    newest = ReadEntry(folder, entries.back(), why, own);
    if (!newest && own) (void)folder.Remove(std::to_string(entries.back()));
    if (!newest) entries.pop_back();
  }
  // Each is looked at only when the bound takes it.
  prepared.versions = std::move(entries);
  const auto isNew = [&] {
    return prepared.onDisk && (!newest || newest->bytes != *prepared.onDisk);
  };
  if (isNew() && (prepared.onDiskRead || ReadOnDisk(prepared)) && isNew()) {
    RecordFound(prepared, newest);
  }
  return prepared;
}

// A folder made for the first version, after the first save: a save that fails leaves no new
// name beside the file.
void MakeFolder(Prepared& prepared) {
  Folder& held = prepared.held;
  if (const int error = held.parent->MakeDirectory(held.folderName, 0700)) {
    prepared.error = held.name + ": " + ErrorText(error);
    return;
  }
  Opened<HeldDirectory> folder = held.parent->OpenDirectory(held.folderName);
  if (!folder.file) {
    prepared.error = held.name + ": " + ErrorText(folder.error);
    return;
  }
  held.folder = std::move(folder.file);
  if (prepared.onDisk) RecordFound(prepared, std::nullopt);
}

// The versions taken back: the save failed.
void Discard(Prepared& prepared) {
  Discard(prepared.held, prepared.found);
  Discard(prepared.held, prepared.pending);
}

// The save's version begun, from the bytes the save writes and the changes from `before` (or the
// file found), and the oldest versions removed that the bound leaves no room for beside it: the
// names are made and freed before the save, whose sync takes them along; the bytes come after.
void BeginSave(Prepared& prepared, const SystemConfig& config, const VersionOrigin& origin,
               const SystemConfig* before) {
  Folder& held = prepared.held;
  Version version;
  version.number = prepared.next;
  version.time = origin.time;
  version.how = origin.how;
  version.rollbackTo = origin.rollbackTo;
  version.who = origin.who;
  version.bytes = prepared.saved;
  if (before != nullptr) {
    version.changes = SettingChanges(*before, config);
  } else {
    version.changes = ChangesBetween(prepared.onDisk, version.bytes);
  }
  const unsigned bits = prepared.onDiskStatus ? prepared.onDiskStatus->permissionBits : 0600;
  if (std::optional<std::string> failed = Begin(held, version, bits, prepared.pending)) {
    prepared.error = std::move(*failed);
    Discard(prepared);
    held.folder.reset();
    return;
  }
  // The oldest go that the bound leaves no room for beside the new ones (the file found, where it
  // is, and the save's); where it keeps one only, the file found goes too. A name that is no
  // version of the history's own is left alone.
  std::vector<std::uint64_t> versions = prepared.versions;
  if (prepared.found.file) versions.pop_back();
  const std::size_t added = prepared.found.file ? 2 : 1;
  const std::size_t excess =
      versions.size() + added > origin.keep ? versions.size() + added - origin.keep : 0;
  for (std::size_t i = 0; i < excess && i < versions.size(); ++i) {
    const std::string name = std::to_string(versions[i]);
    if (IsOwn(held.folder->StatusOf(name))) (void)held.folder->Remove(name);
  }
  if (excess > versions.size()) Discard(held, prepared.found);
}

// The versions written once the save has made the file: the file found with what it was, the
// save's with the new file's owner, group and bits, which the folder takes too.
std::optional<std::string> FinishSave(Prepared& prepared) {
  Folder& held = prepared.held;
  const NameStatus saved = held.parent->StatusOf(held.target);
  if (!saved.status || saved.status->kind != FileKind::regular) {
    Discard(prepared);
    return Shown(held.target) + ": " + ErrorText(saved.error != 0 ? saved.error : ENOENT);
  }
  Guard(*held.folder, *saved.status);
  if (prepared.found.file) {
    if (std::optional<std::string> failed =
            Finish(held, prepared.found, prepared.onDiskStatus.value_or(*saved.status))) {
      Discard(prepared);
      return failed;
    }
  }
  return Finish(held, prepared.pending, *saved.status);
}

}  // namespace

std::string_view KindName(VersionKind kind) {
  for (const auto& [each, name] : kindNames) {
    if (each == kind) return name;
  }
  return "found";
}

unsigned long VersionsKept(const char* variable) {
  if (variable == nullptr) return defaultVersionsKept;
  const std::optional<std::uint64_t> number = WholeNumber(variable);
  if (!number || *number > 1000000) return defaultVersionsKept;
  return static_cast<unsigned long>(*number);
}

VersionOrigin ThisRun(VersionKind how, unsigned long rollbackTo) {
  VersionOrigin origin;
  origin.how = how;
  origin.rollbackTo = rollbackTo;
  origin.time = static_cast<std::int64_t>(std::time(nullptr));
  origin.keep = VersionsKept(std::getenv("VANTOREL_HISTORY"));
  // With no history kept, nobody is looked up.
  if (origin.keep == 0) return origin;
  origin.who.login = LoginName();
  if (const char* sudo = std::getenv("SUDO_USER")) origin.who.sudoUser = sudo;
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) origin.who.host = host;
  return origin;
}

std::string HistoryFolderOf(const std::string& target) {
  return JoinedPath(DirectoryOf(target), "." + BaseNameOf(target) + ".history");
}

std::string VersionFileText(const Version& version) {
  std::string text;
  text.reserve(256 + 64 * version.changes.size() + version.bytes.size());
  text = firstLine;
  text += "\nnumber: " + std::to_string(version.number);
  text += "\ntime: " + std::to_string(version.time);
  text += "\nhow: " + std::string(KindName(version.how));
  if (version.how == VersionKind::rollback) {
    text += "\nrollback-to: " + std::to_string(version.rollbackTo);
  }
  if (version.who) {
    text += "\noperator: " + Escaped(version.who->login);
    if (!version.who->sudoUser.empty()) text += "\nsudo-user: " + Escaped(version.who->sudoUser);
    if (!version.who->host.empty()) text += "\nhost: " + Escaped(version.who->host);
  }
  for (const SettingChange& change : version.changes) {
    text += "\nchange: " + Escaped(change.key) + " " + ValueField(change.old) + " " +
            ValueField(change.next);
  }
  text += "\nbytes: " + std::to_string(version.bytes.size()) + "\n";
  text += "digest: " + HexText(Digest(text, version.bytes)) + "\n\n";
  text += version.bytes;
  return text;
}

std::optional<Version> ParseVersionFile(std::string_view text, unsigned long number) {
  const std::size_t end = text.find("\n\n");
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view header = text.substr(0, end + 1);
  const std::string_view bytes = text.substr(end + 2);
  // The digest's line is the last of the header, and covers the lines before it and the bytes.
  const std::size_t digestLine = header.rfind("\ndigest: ");
  if (digestLine == std::string_view::npos) return std::nullopt;
  if (header.substr(digestLine + 9) !=
      HexText(Digest(header.substr(0, digestLine + 1), bytes)) + "\n") {
    return std::nullopt;
  }
  Version version;
  std::optional<std::uint64_t> size;
  bool numbered = false;
  bool timed = false;
  bool made = false;
  bool first = true;
  while (!header.empty()) {
    const std::size_t lineEnd = header.find('\n');
    const std::string_view line = header.substr(0, lineEnd);
    header.remove_prefix(lineEnd + 1);
    if (first) {
      if (line != firstLine) return std::nullopt;
      first = false;
      continue;
    }
    const std::size_t colon = line.find(": ");
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, colon);
    const std::string_view value = line.substr(colon + 2);
    const std::optional<std::uint64_t> whole = WholeNumber(value);
    if (key == "number") {
      if (!whole || *whole != number) return std::nullopt;
      version.number = number;
      numbered = true;
    } else if (key == "time") {
      if (!whole) return std::nullopt;
      version.time = static_cast<std::int64_t>(*whole);
      timed = true;
    } else if (key == "how") {
      const std::optional<VersionKind> kind = KindNamed(value);
      if (!kind) return std::nullopt;
      version.how = *kind;
      made = true;
    } else if (key == "rollback-to") {
      if (!whole) return std::nullopt;
      version.rollbackTo = static_cast<unsigned long>(*whole);
    } else if (key == "operator" || key == "sudo-user" || key == "host") {
      std::optional<std::string> name = Unescaped(value);
      if (!name) return std::nullopt;
      if (!version.who) version.who = Operator{};
      std::string& field = key == "operator"    ? version.who->login
                           : key == "sudo-user" ? version.who->sudoUser
                                                : version.who->host;
      field = std::move(*name);
    } else if (key == "change") {
      std::optional<SettingChange> change = ChangeOfLine(value);
      if (!change) return std::nullopt;
      version.changes.push_back(std::move(*change));
    } else if (key == "digest") {
      // Checked above.
    } else if (key == "bytes") {
      size = whole;
      if (!size) return std::nullopt;
    }
    // Any other key is one of a later form of the header, passed over.
  }
  if (!numbered || !timed || !made || !size || *size != bytes.size()) return std::nullopt;
  version.bytes = std::string(bytes);
  return version;
}

std::vector<SettingChange> SettingChanges(const SystemConfig& old, const SystemConfig& next) {
  std::vector<SettingChange> changes;
  const auto value = [](const SystemConfig& config, const ConfigKey& key) {
    return HoldsNumber(*key.field) ? ShortestNumberText(NumberOf(config, key))
                                   : TextOf(config, key);
  };
  // Each list's entries in use in either record, their counts taken once for the list; those
  // beyond both are in use in neither.
  std::size_t oldEntries = 0;
  std::size_t nextEntries = 0;
  const auto entries = [&](const FieldList& list) {
    oldEntries = EntriesInUse(CountOf(old, list), list.capacity);
    nextEntries = EntriesInUse(CountOf(next, list), list.capacity);
    return std::max(oldEntries, nextEntries);
  };
  WalkKeys(entries, [&](const ConfigKey& key) {
    if (key.field->kind == FieldKind::stamp) return;
    const bool inOld = key.list == nullptr || key.entry <= oldEntries;
    const bool inNext = key.list == nullptr || key.entry <= nextEntries;
    if (inOld && inNext && SameValue(old, next, key)) return;
    SettingChange change{KeyName(key), std::nullopt, std::nullopt};
    if (inOld) change.old = value(old, key);
    if (inNext) change.next = value(next, key);
    changes.push_back(std::move(change));
  });
  return changes;
}

SaveFileResult SaveWithHistory(FileSystem& files, const SystemConfig& config,
                               const std::optional<LoadedFile>& loaded, const VersionOrigin& origin,
                               const SystemConfig* before) {
  if (origin.keep == 0) return SaveConfigFile(files, config, loaded);
  Prepared prepared;
  // Each step gives up the folder where it fails, with the reason.
  const auto step = [&](const auto& run) {
    try {
      run();
    } catch (const FileError& error) {
      prepared.error = prepared.held.name + ": " + ErrorText(error.error);
    } catch (const std::bad_alloc&) {
      prepared.error = prepared.held.name + ": " + ErrorText(ENOMEM);
    }
    if (!prepared.error.empty()) prepared.held.folder.reset();
  };
  // Only once the save has accepted its target (a file, through a link it may follow) is anything
  // read or written beside it.
  const auto record = [&](const SaveTarget& target) {
    step([&] {
      prepared = Prepare(files, target, loaded);
      prepared.saved = target.bytes;
      if (prepared.held.folder) BeginSave(prepared, config, origin, before);
    });
  };
  SaveFileResult result;
  try {
    result = SaveConfigFile(files, config, loaded, record);
  } catch (...) {
    if (prepared.held.folder) Discard(prepared);
    throw;
  }
  step([&] {
    if (prepared.folderMissing) MakeFolder(prepared);
    if (prepared.held.folder && !prepared.pending.file) BeginSave(prepared, config, origin, before);
    if (prepared.held.folder && prepared.pending.file) {
      if (std::optional<std::string> failed = FinishSave(prepared)) {
        prepared.error = std::move(*failed);
      }
    }
  });
  result.historyNotKept = prepared.error;
  return result;
}

HistoryRead ReadHistory(FileSystem& files) {
  HistoryRead read;
  Folder held = OpenFolder(files, LinkTarget(files));
  read.folder = held.name;
  if (!held.folder) {
    if (!held.unsupported) read.error = held.error;
    return read;
  }
  int error = 0;
  const std::vector<std::uint64_t> entries = Entries(*held.folder, error, nullptr);
  if (error != 0) {
    read.error = held.name + ": " + ErrorText(error);
    return read;
  }
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    std::string why;
    bool own = false;
    std::optional<Version> version = ReadEntry(*held.folder, *entry, why, own);
    if (version) {
      read.versions.push_back(std::move(*version));
    } else {
      read.passedOver.push_back(held.name + "/" + std::to_string(*entry) + ": " + why);
    }
  }
  return read;
}

VersionRead ReadVersion(FileSystem& files, unsigned long number) {
  Folder held = OpenFolder(files, LinkTarget(files));
  const std::string name = std::to_string(number);
  if (!held.folder) {
    if (!held.error.empty() && !held.unsupported) return {std::nullopt, held.error};
    return {std::nullopt, "no version " + name + " in " + held.name + " (there is no history)"};
  }
  const NameStatus status = held.folder->StatusOf(name);
  if (!status.status) {
    if (status.error != 0) return {std::nullopt, held.name + ": " + ErrorText(status.error)};
    return {std::nullopt, "no version " + name + " in " + held.name};
  }
  std::string why;
  bool own = false;
  std::optional<Version> version = ReadEntry(*held.folder, number, why, own);
  if (!version) return {std::nullopt, held.name + "/" + name + ": " + why};
  return {std::move(version), {}};
}

std::optional<unsigned long> VersionNamed(std::string_view name) {
  if (!name.starts_with('@')) return std::nullopt;
  const std::optional<std::uint64_t> number = WholeNumber(name.substr(1));
  if (!number || *number == 0 || *number > 999999999999ULL) return std::nullopt;
  return static_cast<unsigned long>(*number);
}

}  // namespace vantorel
