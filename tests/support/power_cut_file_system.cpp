/*
 * Keeps a file system in memory and works out what a disk would hold if the power failed after
 * each change. PowerCutFileSystem changes names and contents by steps that Apply both carries out
 * and records; its output files and held directories work on that same image through a reference,
 * so it must outlive them. LiveImage replays steps on a starting image, while CrashImages replays
 * them beside a second state, Durable, which follows the rules of the chosen PowerCutModel. Both
 * need the image as it stood before the first step, so a copy of it has to be kept.
 */
#include "tests/support/power_cut_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "storage/path_name.h"

namespace vantorel::testing {

namespace {

// The name's directory and last part, "./QKT.CNF" taken as "QKT.CNF".
std::pair<std::string, std::string> Split(const std::string& name) {
  // The image's names are keyed by directory and then by last part, so whatever adds or looks up a
  // name must split it in this same way.
  std::string directory = DirectoryOf(name);
  std::string base = BaseNameOf(name);
  return {directory, base};
}

// `name` under `directory` as a step names it, "./QKT.CNF".
std::string Shown(const std::string& directory, const std::string& name) {
  return directory + "/" + name;
}

// Changes `image` as `step` does while the power is on.
void ApplyStep(DiskImage& image, const DiskStep& step) {
  using Kind = DiskStep::Kind;
  // The checks and error numbers belong to the callers; a step is carried out as it stands. Steps
  // fit the image they were recorded on: on another one, at() throws for a node that is not there.
  switch (step.kind) {
    case Kind::create:
      // The new node has no name yet; a later name step gives it one.
      image.nodes[step.node] = {FileKind::regular, {}, step.bits};
      // Keeps nextNode above the nodes in use when steps are replayed too: after a step that makes
      // node 7 it is at least 8.
      image.nextNode = std::max(image.nextNode, step.node + 1);
      break;
    case Kind::write:
    case Kind::truncate:
      // Both kinds carry the file's whole contents after the change, so no offset is needed to
      // replay them.
      image.nodes.at(step.node).bytes = step.bytes;
      break;
    case Kind::name:
      image.names[step.directory][step.name] = step.node;
      break;
    case Kind::unname:
      // Only the name goes. The node stays, so a file still open on it can be written and its
      // other names go on working.
      image.names[step.directory].erase(step.name);
      break;
    case Kind::rename:
      image.names[step.directory].erase(step.name);
      // Takes the place of whatever node had this name. That node stays in nodes, merely without
      // the name.
      image.names[step.toDirectory][step.toName] = step.node;
      break;
    case Kind::makeDirectory:
      image.directories[JoinedPath(step.directory, step.name)] = step.bits;
      break;
    // A sync changes nothing that can be seen while the power is on; it counts only in
    // CrashImages.
    case Kind::syncFile:
    case Kind::syncDirectory:
      break;
  }
}

// What the disk holds under a model while steps go on: the names of each directory and the bytes
// of each node as they would be found after a power cut now.
struct Durable {
  // Kept apart from the names, because names noted for a directory are found only if the directory
  // itself is durable.
  std::set<std::string> directories;
  std::map<std::string, std::map<std::string, std::uint64_t>> names;
  std::map<std::uint64_t, std::string> bytes;

  // The disk as found: the durable directories and names, each node with its durable bytes and
  // the rest of what it is now (`live`), nodes without a name gone.
  DiskImage Found(const DiskImage& live) const {
    DiskImage found;
    for (const auto& [directory, bits] : live.directories) {
      if (directories.count(directory) != 0) found.directories[directory] = bits;
    }
    // Carried over, so that files made later on the found image get numbers that the steps so far
    // have not used.
    found.nextNode = live.nextNode;
    for (const auto& [directory, entries] : names) {
      if (directories.count(directory) == 0) continue;
      for (const auto& [name, node] : entries) {
        found.names[directory][name] = node;
        DiskImage::Node kept = live.nodes.at(node);
        // The kind, the bits and a link's text come from the live node; only a regular file's
        // bytes can lag behind. at() relies on an entry for the node, which the starting image or
        // its create step has made.
        if (kept.kind == FileKind::regular) kept.bytes = bytes.at(node);
        // A node with two durable names is stored twice under one number with the same contents,
        // so both names still lead to one file.
        found.nodes[node] = kept;
      }
    }
    return found;
  }
};

}  // namespace

// ---- The image ----

void DiskImage::AddDirectory(const std::string& name, unsigned bits) {
  directories[name] = bits;
}

// Does not add the directory: without an AddDirectory for it, the image holds the name, but a call
// such as CreateExclusive there answers ENOENT. A name already taken is pointed at the new node.
void DiskImage::AddFile(const std::string& name, const std::string& bytes, unsigned bits) {
  const auto [directory, base] = Split(name);
  const std::uint64_t node = nextNode++;
  nodes[node] = {FileKind::regular, bytes, bits};
  names[directory][base] = node;
}

// A link is a node whose bytes are its target's text. The target is not looked up and need not
// exist.
void DiskImage::AddSymbolicLink(const std::string& name, const std::string& text) {
  const auto [directory, base] = Split(name);
  const std::uint64_t node = nextNode++;
  nodes[node] = {FileKind::symbolicLink, text, 0777};
  names[directory][base] = node;
}

// Looks the name up as it stands and follows no link. Directories are not nodes, so a directory's
// path gives nullopt.
std::optional<std::uint64_t> DiskImage::NodeOf(const std::string& name) const {
  const auto [directory, base] = Split(name);
  const auto entries = names.find(directory);
  if (entries == names.end()) return std::nullopt;
  const auto found = entries->second.find(base);
  if (found == entries->second.end()) return std::nullopt;
  return found->second;
}

// An empty file gives an empty string, while a missing name, a directory and a symbolic link give
// nullopt.
std::optional<std::string> DiskImage::Bytes(const std::string& name) const {
  const std::optional<std::uint64_t> node = NodeOf(name);
  if (!node || nodes.at(*node).kind != FileKind::regular) return std::nullopt;
  return nodes.at(*node).bytes;
}

// The names come sorted, as the map keeps them, without subdirectories. An unknown directory gives
// an empty list just as an empty one does, so a caller that must tell them apart has to look in
// `directories`.
std::vector<std::string> DiskImage::Names(const std::string& directory) const {
  std::vector<std::string> listed;
  if (const auto entries = names.find(directory); entries != names.end()) {
    for (const auto& [name, node] : entries->second) listed.push_back(name);
  }
  return listed;
}

std::string DiskImage::Description() const {
  std::string text;
  for (const auto& [directory, entries] : names) {
    for (const auto& [name, node] : entries) {
      const Node& held = nodes.at(node);
      text += "  " + Shown(directory, name) + " (node " + std::to_string(node) + "): ";
      if (held.kind == FileKind::symbolicLink) {
        text += "link to " + held.bytes + "\n";
        continue;
      }
      // At most 40 bytes are shown, with line ends replaced so that a file takes one line: the
      // three bytes A, CR, LF read as 3 bytes "A |...".
      std::string start = held.bytes.substr(0, 40);
      std::replace(start.begin(), start.end(), '\r', ' ');
      std::replace(start.begin(), start.end(), '\n', '|');
      text += std::to_string(held.bytes.size()) + " bytes \"" + start + "...\"\n";
    }
  }
  return text.empty() ? "  (no names)\n" : text;
}

std::string DiskStep::Text() const {
  const std::string of = " (node " + std::to_string(node) + ")";
  switch (kind) {
    case Kind::create:
      return "create" + of;
    case Kind::write:
      // The size of the whole file after the write: 5 bytes added to 10 read as "write, 15 bytes
      // now".
      return "write, " + std::to_string(bytes.size()) + " bytes now" + of;
    case Kind::truncate:
      return "truncate to " + std::to_string(size) + of;
    case Kind::syncFile:
      return "sync" + of;
    case Kind::name:
      return "name " + Shown(directory, name) + of;
    case Kind::unname:
      return "remove " + Shown(directory, name) + of;
    case Kind::rename:
      return "rename " + Shown(directory, name) + " -> " + Shown(toDirectory, toName) + of;
    case Kind::syncDirectory:
      return "sync directory " + directory;
    case Kind::makeDirectory:
      return "make directory " + Shown(directory, name);
  }
  return "?";
}

const char* ModelName(PowerCutModel model) {
  return model == PowerCutModel::strict    ? "strict"
         : model == PowerCutModel::ordered ? "ordered"
                                           : "writtenBack";
}

// Works on its own copy, so the caller's starting image stays as it was and can serve for
// CrashImages too.
DiskImage LiveImage(DiskImage before, const std::vector<DiskStep>& steps) {
  for (const DiskStep& step : steps) ApplyStep(before, step);
  return before;
}

// Gives steps.size() + 1 images: number 0 is the disk before the first step, number i the disk
// after a cut right behind step i. Under strict, bytes wait for syncFile and names for
// syncDirectory; under ordered, names hold at once and bytes wait, but for the two cases below;
// under writtenBack, each step holds at once. A file created, written with 5 bytes and named, with
// no sync, is thus missing under strict, empty under ordered and whole under writtenBack.
std::vector<DiskImage> CrashImages(const DiskImage& before, const std::vector<DiskStep>& steps,
                                   PowerCutModel model) {
  using Kind = DiskStep::Kind;
  const bool strict = model == PowerCutModel::strict;
  DiskImage live = before;
  Durable durable;
  // The starting image counts as wholly on the disk, its directories, names and bytes alike.
  for (const auto& [directory, bits] : before.directories) durable.directories.insert(directory);
  durable.names = before.names;
  for (const auto& [node, held] : before.nodes) durable.bytes[node] = held.bytes;
  std::vector<DiskImage> images{durable.Found(live)};
  for (const DiskStep& step : steps) {
    // Taken before the step is applied, as afterwards the file already has its new size. A step
    // that concerns no known node gets 0.
    const std::size_t liveSize =
        live.nodes.count(step.node) != 0 ? live.nodes.at(step.node).bytes.size() : 0;
    // Also asked before the step, because after it the target name exists in either case.
    const bool replaces =
        step.kind == Kind::rename && live.names[step.toDirectory].count(step.toName);
    ApplyStep(live, step);
    if (model == PowerCutModel::writtenBack) {
      durable.names = live.names;
      for (const auto& [directory, bits] : live.directories) durable.directories.insert(directory);
      for (const auto& [node, held] : live.nodes) durable.bytes[node] = held.bytes;
      images.push_back(durable.Found(live));
      continue;
    }
    // Null for a node the disk does not know yet, as at its create step. The cases that use the
    // pointer rely on an earlier create step or on the starting image having brought the node in.
    std::string* bytes = durable.bytes.count(step.node) != 0 ? &durable.bytes[step.node] : nullptr;
    switch (step.kind) {
      case Kind::create:
        // The entry is made here, empty, so a file that is named but not synced is found with 0
        // bytes.
        durable.bytes[step.node].clear();
        break;
      // Makes the bytes durable but not the name: under strict, a synced new file is still lost
      // until its directory is synced as well.
      case Kind::syncFile:
        *bytes = live.nodes.at(step.node).bytes;
        break;
      // With 100 bytes live and 30 on the disk, a cut to 50 leaves the 30 and a cut to 10 leaves
      // 10. A truncate that lengthens the file waits for a sync.
      case Kind::truncate:
        // A cut is metadata under ordered: at once, whatever the bytes before it.
        if (!strict && step.size < liveSize) bytes->resize(std::min(bytes->size(), step.size));
        break;
      // Under ordered, a rename over an existing name brings the file's bytes to the disk with it,
      // even without a sync. A rename to a free name does not, so that file may be found empty or
      // with older bytes.
      case Kind::rename:
        if (!strict && replaces) *bytes = live.nodes.at(step.node).bytes;
        break;
      case Kind::syncDirectory:
        if (!strict) break;
        // Takes over this directory's names alone, removals included. After a rename from A to B,
        // syncing only B leaves the file under both names, and syncing only A leaves it under
        // neither.
        durable.names[step.directory] = live.names[step.directory];
        for (const auto& [directory, bits] : live.directories) {
          // A new subdirectory becomes durable with its parent, while the names inside it still
          // need a sync of their own. The first test leaves out a directory that DirectoryOf maps
          // to itself.
          if (directory != step.directory && DirectoryOf(directory) == step.directory) {
            durable.directories.insert(directory);
          }
        }
        break;
      case Kind::makeDirectory:
      case Kind::write:
      case Kind::name:
      case Kind::unname:
        break;
    }
    if (!strict) {
      durable.names = live.names;
      for (const auto& [directory, bits] : live.directories) durable.directories.insert(directory);
    }
    images.push_back(durable.Found(live));
  }
  return images;
}

// ---- The files ----

namespace {

// Reads from a copy of the bytes taken at opening, so later writes to the node do not show in a
// file already open.
class MemoryInputFile final : public InputFile {
 public:
  explicit MemoryInputFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    // position_ never passes the size, so the subtraction cannot wrap round. At the end n is 0,
    // which tells the caller that nothing is left.
    const std::size_t n = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
  }
  std::optional<std::uint64_t> BytesLeft() override { return bytes_.size() - position_; }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

// Works on a node by its number, so it goes on after the name is changed or removed. Changes of
// the contents are made on a copy and handed to Apply; made on the node itself, they would leave
// no step for the crash images.
class MemoryOutputFile final : public OutputFile {
 public:
  MemoryOutputFile(PowerCutFileSystem& files, std::uint64_t node) : files_(files), node_(node) {}

  void Write(std::string_view bytes) override {
    std::string now = files_.NodeAt(node_).bytes;
    // A position past the end, as after a Truncate to less, is reached by filling the gap with
    // zero bytes.
    if (now.size() < position_) now.resize(position_, '\0');
    // Writing "XYZ" at position 4 of "abcdef" replaces the 2 bytes left there and gives "abcdXYZ";
    // at the end it replaces none and only appends.
    now.replace(position_, std::min(bytes.size(), now.size() - position_), bytes);
    position_ += bytes.size();
    files_.Apply({.kind = DiskStep::Kind::write, .node = node_, .bytes = now});
  }
  void Truncate(std::size_t size) override {
    std::string now = files_.NodeAt(node_).bytes;
    // Lengthens with zero bytes as well as cuts. position_ is not moved, so the next write goes on
    // where the last one ended.
    now.resize(size, '\0');
    files_.Apply({.kind = DiskStep::Kind::truncate, .node = node_, .bytes = now, .size = size});
  }
  void Sync() override {
    // With dropFileSyncs set, the caller sees success but no step is recorded, so the crash images
    // treat the file as never synced.
    if (!files_.dropFileSyncs) files_.Apply({.kind = DiskStep::Kind::syncFile, .node = node_});
  }
  // Records no step, since closing a file does not make its bytes durable.
  void Close() override {}
  int ChangeOwner(std::optional<unsigned>, unsigned) override { return 0; }
  int SetPermissionBits(unsigned bits) override {
    // Set in the image without a step, so images replayed from the steps show the bits of the
    // create step or of the starting image.
    files_.NodeAt(node_).bits = bits;
    return 0;
  }
  int SetExtendedAttribute(const ExtendedAttribute&) override { return 0; }
  // Gives the open file a name, as one from CreateAnonymous needs. A taken name is refused with
  // EEXIST and not replaced, and hardLinks, which Link obeys, has no say here.
  int LinkAs(const std::string& name) override {
    const auto [directory, base] = Split(name);
    if (files_.image().directories.count(directory) == 0) return ENOENT;
    if (files_.refusingDirectories.count(directory) != 0) return EACCES;
    if (files_.image().NodeOf(name)) return EEXIST;
    files_.Apply(
        {.kind = DiskStep::Kind::name, .node = node_, .directory = directory, .name = base});
    return 0;
  }

 private:
  PowerCutFileSystem& files_;
  std::uint64_t node_;
  std::size_t position_ = 0;
};

// A lock that is granted at each try, so two holders do not shut each other out. The bits are
// those of the moment of opening.
class AlwaysLockable final : public LockableFile {
 public:
  explicit AlwaysLockable(unsigned bits) : bits_(bits) {}
  int TryLock() override { return 0; }
  std::optional<FileStatus> Status() override {
    FileStatus status;
    status.kind = FileKind::directory;
    status.permissionBits = bits_;
    status.inode = 0;
    return status;
  }

 private:
  unsigned bits_;
};

}  // namespace

PowerCutFileSystem::PowerCutFileSystem(DiskImage image) : image_(std::move(image)) {}

void PowerCutFileSystem::Apply(DiskStep step) {
  // Applied first, because the move below may leave the step's strings empty.
  ApplyStep(image_, step);
  steps.push_back(std::move(step));
}

std::optional<std::uint64_t> PowerCutFileSystem::Followed(const std::string& name,
                                                          int& error) const {
  std::string at = name;
  // After 40 links the chain is taken for a loop: a link that names itself ends in ELOOP. `error`
  // is set only where nullopt is returned.
  for (int hop = 0; hop < 40; ++hop) {
    const std::optional<std::uint64_t> node = image_.NodeOf(at);
    if (!node) {
      error = ENOENT;
      return std::nullopt;
    }
    const DiskImage::Node& held = image_.nodes.at(*node);
    if (held.kind != FileKind::symbolicLink) return node;
    // The text is joined to the directory of the link itself, which may differ from that of the
    // first name. A link to a directory ends in ENOENT on the next round, as NodeOf does not find
    // directories.
    at = JoinedPath(DirectoryOf(at), held.bytes);
  }
  error = ELOOP;
  return std::nullopt;
}

// The check shared by calls that add or remove a name: ENOENT for an unknown directory, EACCES for
// one set to refuse, and 0 when the change may go ahead.
int PowerCutFileSystem::NameChangeError(const std::string& directory) const {
  if (image_.directories.count(directory) == 0) return ENOENT;
  return refusingDirectories.count(directory) != 0 ? EACCES : 0;
}

Opened<InputFile> PowerCutFileSystem::OpenForReading(const std::string& name) {
  if (image_.directories.count(name) != 0) return {nullptr, EISDIR};
  int error = 0;
  const std::optional<std::uint64_t> node = Followed(name, error);
  if (!node) return {nullptr, error};
  return {std::make_unique<MemoryInputFile>(image_.nodes.at(*node).bytes), 0};
}

// Neither makes a missing file nor cuts an existing one: writing begins at position 0, over the
// old bytes. Failure is thrown, as the result has no place for an error number.
std::unique_ptr<OutputFile> PowerCutFileSystem::OpenForWriting(const std::string& name) {
  int error = 0;
  const std::optional<std::uint64_t> node = Followed(name, error);
  if (!node) throw FileError{error};
  return std::make_unique<MemoryOutputFile>(*this, *node);
}

// Follows links to the file behind them, where Status describes the link itself.
std::optional<unsigned> PowerCutFileSystem::PermissionBits(const std::string& name) {
  if (const auto directory = image_.directories.find(name); directory != image_.directories.end()) {
    return directory->second;
  }
  int error = 0;
  const std::optional<std::uint64_t> node = Followed(name, error);
  if (!node) return std::nullopt;
  return image_.nodes.at(*node).bits;
}

NameStatus PowerCutFileSystem::Status(const std::string& name) {
  FileStatus status;
  status.device = 1;
  if (const auto directory = image_.directories.find(name); directory != image_.directories.end()) {
    status.kind = FileKind::directory;
    status.permissionBits = directory->second;
    return {status, 0};
  }
  const std::optional<std::uint64_t> node = image_.NodeOf(name);
  // A missing name is an answer and not a failure here: no status, with error 0.
  if (!node) return {std::nullopt, 0};
  const DiskImage::Node& held = image_.nodes.at(*node);
  status.kind = held.kind;
  status.permissionBits = held.bits;
  // The node's number serves as the inode number, and MemoryHeldDirectory::ReadFile relies on it
  // to find the node again.
  status.inode = *node;
  // Counted afresh over the names of all directories: 1 for a plain file, 2 once Link has given it
  // a second name.
  status.links = 0;
  for (const auto& [directory, entries] : image_.names) {
    for (const auto& [entry, named] : entries) status.links += named == *node ? 1 : 0;
  }
  return {status, 0};
}

LinkText PowerCutFileSystem::ReadLink(const std::string& name) {
  const std::optional<std::uint64_t> node = image_.NodeOf(name);
  if (!node) return {{}, ENOENT};
  const DiskImage::Node& held = image_.nodes.at(*node);
  if (held.kind != FileKind::symbolicLink) return {{}, EINVAL};
  return {held.bytes, 0};
}

int PowerCutFileSystem::CheckWritable(const std::string&) {
  return 0;
}

int PowerCutFileSystem::Link(const std::string& existing, const std::string& newName) {
  const auto [directory, base] = Split(newName);
  if (const int error = NameChangeError(directory)) return error;
  // Comes after the directory's own errors and before either name is looked up, so with hardLinks
  // off even a missing `existing` gives EPERM.
  if (!hardLinks) return EPERM;
  const std::optional<std::uint64_t> node = image_.NodeOf(existing);
  if (!node) return ENOENT;
  if (image_.NodeOf(newName)) return EEXIST;
  Apply({.kind = DiskStep::Kind::name, .node = *node, .directory = directory, .name = base});
  return 0;
}

Opened<OutputFile> PowerCutFileSystem::NewFile(std::optional<unsigned> permissionBits) {
  // Read before Apply, which moves nextNode on. Bits that are not asked for become 0644.
  const std::uint64_t node = image_.nextNode;
  Apply({.kind = DiskStep::Kind::create, .node = node, .bits = permissionBits.value_or(0644)});
  return {std::make_unique<MemoryOutputFile>(*this, node), 0};
}

Opened<OutputFile> PowerCutFileSystem::CreateExclusive(const std::string& name,
                                                       std::optional<unsigned> permissionBits) {
  const auto [directory, base] = Split(name);
  if (const int error = NameChangeError(directory)) return {nullptr, error};
  if (image_.NodeOf(name)) return {nullptr, EEXIST};
  const std::uint64_t node = image_.nextNode;
  Opened<OutputFile> made = NewFile(permissionBits);
  // Naming is a step of its own, so one crash image falls between the two; in it the new node has
  // no name and is not found.
  Apply({.kind = DiskStep::Kind::name, .node = node, .directory = directory, .name = base});
  return made;
}

Opened<OutputFile> PowerCutFileSystem::CreateAnonymous(const std::string& directory,
                                                       std::optional<unsigned> permissionBits) {
  // Where anonymous files are switched off, this is answered before the directory is looked at.
  // Otherwise the file stays nameless, and is lost in a power cut, until LinkAs names it.
  if (!anonymousFiles) return {nullptr, EOPNOTSUPP};
  if (const int error = NameChangeError(directory)) return {nullptr, error};
  return NewFile(permissionBits);
}

int PowerCutFileSystem::Rename(const std::string& from, const std::string& to) {
  const auto [fromDirectory, fromBase] = Split(from);
  const auto [toDirectory, toBase] = Split(to);
  if (const int error = NameChangeError(fromDirectory)) return error;
  if (const int error = NameChangeError(toDirectory)) return error;
  const std::optional<std::uint64_t> node = image_.NodeOf(from);
  if (!node) return ENOENT;
  if (image_.NodeOf(to) == node) return 0;  // two names of one file: nothing happens
  // A protected name refuses only to be replaced; while it is free, a rename to it goes ahead. It
  // is compared as spelled in `to`.
  if (image_.NodeOf(to) && protectedNames.count(to) != 0) return EPERM;
  if (image_.directories.count(to) != 0) return EISDIR;
  // Recorded as one step for both names, so no crash image falls between the loss of the old name
  // and the setting of the new.
  Apply({.kind = DiskStep::Kind::rename,
         .node = *node,
         .directory = fromDirectory,
         .name = fromBase,
         .toDirectory = toDirectory,
         .toName = toBase});
  return 0;
}

// A taken target is refused before `from` is looked up, so a missing `from` gives EEXIST as well.
// So do two names of one file, which Rename would answer with 0.
int PowerCutFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (image_.NodeOf(to) || image_.directories.count(to) != 0) {
    const auto [toDirectory, toBase] = Split(to);
    if (const int error = NameChangeError(toDirectory)) return error;
    return EEXIST;
  }
  return Rename(from, to);
}

int PowerCutFileSystem::Remove(const std::string& name) {
  const auto [directory, base] = Split(name);
  if (const int error = NameChangeError(directory)) return error;
  const std::optional<std::uint64_t> node = image_.NodeOf(name);
  if (!node) return ENOENT;
  Apply({.kind = DiskStep::Kind::unname, .node = *node, .directory = directory, .name = base});
  return 0;
}

// Recorded whatever dropFileSyncs says, so a name can become durable under strict while the bytes
// behind it do not.
int PowerCutFileSystem::SyncDirectory(const std::string& directory) {
  if (image_.directories.count(directory) == 0) return ENOENT;
  Apply({.kind = DiskStep::Kind::syncDirectory, .directory = directory});
  return 0;
}

// Gives files and links only; MemoryHeldDirectory::List adds the subdirectories.
DirectoryListing PowerCutFileSystem::ListDirectory(const std::string& directory) {
  if (image_.directories.count(directory) == 0) return {{}, ENOENT};
  return {image_.Names(directory), 0};
}

Opened<LockableFile> PowerCutFileSystem::OpenDirectoryForLocking(const std::string& name) {
  const auto directory = image_.directories.find(name);
  if (directory == image_.directories.end()) return {nullptr, ENOENT};
  return {std::make_unique<AlwaysLockable>(directory->second), 0};
}

// A directory of the image held open: its names are those of the image's directory `path`, and
// every change goes through the file system's own steps.
class MemoryHeldDirectory final : public HeldDirectory {
 public:
  MemoryHeldDirectory(PowerCutFileSystem& files, std::string path)
      : files_(files), path_(std::move(path)) {}

  std::optional<FileStatus> Status() override {
    // Asked anew at each call, because the directory is held by its path and by nothing else.
    if (files_.image_.directories.count(path_) == 0) return std::nullopt;
    return files_.Status(path_).status;
  }

  DirectoryListing List() override {
    if (files_.image_.directories.count(path_) == 0) return {{}, ENOENT};
    DirectoryListing listing{files_.image_.Names(path_), 0};
    for (const auto& [directory, bits] : files_.image_.directories) {
      // Only direct children are added, after the sorted names of files and links, so the list as
      // a whole is not sorted.
      if (directory != path_ && DirectoryOf(directory) == path_) {
        listing.names.push_back(BaseNameOf(directory));
      }
    }
    return listing;
  }

  NameStatus StatusOf(const std::string& name) override { return files_.Status(Path(name)); }

  WholeFile ReadFile(const std::string& name, std::size_t most) override {
    WholeFile whole;
    const NameStatus status = files_.Status(Path(name));
    if (!status.status) {
      whole.error = ENOENT;
      return whole;
    }
    switch (status.status->kind) {
      case FileKind::regular:
        break;
      case FileKind::directory:
        whole.error = EISDIR;
        return whole;
      case FileKind::symbolicLink:
        // A link is refused and not followed, even where it leads to a regular file, as an open
        // with O_NOFOLLOW does.
        whole.error = ELOOP;
        return whole;
      default:
        whole.error = EPERM;
        return whole;
    }
    whole.status = *status.status;
    const std::string& bytes = files_.NodeAt(status.status->inode).bytes;
    // With `most` 100, a file of 100 bytes is read and one of 101 gives EFBIG. The status is
    // already filled in by then, but the bytes stay empty.
    if (bytes.size() > most) {
      whole.error = EFBIG;
      return whole;
    }
    whole.bytes = bytes;
    return whole;
  }

  Opened<OutputFile> CreateExclusive(const std::string& name, unsigned permissionBits) override {
    // The file system's own CreateExclusive looks only for nodes, so a directory of that name has
    // to be found here.
    if (files_.image_.directories.count(Path(name)) != 0) return {nullptr, EEXIST};
    return files_.CreateExclusive(Path(name), permissionBits);
  }

  int RenameNoReplace(const std::string& from, const std::string& to) override {
    return files_.RenameNoReplace(Path(from), Path(to));
  }

  int Remove(const std::string& name) override {
    // Told apart here because the file system's Remove finds no node for a directory and would
    // answer ENOENT.
    if (files_.image_.directories.count(Path(name)) != 0) return EISDIR;
    return files_.Remove(Path(name));
  }

  int MakeDirectory(const std::string& name, unsigned permissionBits) override {
    if (const int error = files_.NameChangeError(path_)) return error;
    if (files_.image_.directories.count(Path(name)) != 0 || files_.image_.NodeOf(Path(name))) {
      return EEXIST;
    }
    // The mask keeps the permission, set-id and sticky bits. Under strict, the new directory
    // outlasts a power cut only after path_ has been synced.
    files_.Apply({.kind = DiskStep::Kind::makeDirectory,
                  .directory = path_,
                  .name = name,
                  .bits = permissionBits & 07777});
    return 0;
  }

  Opened<HeldDirectory> OpenDirectory(const std::string& name) override {
    if (files_.image_.directories.count(Path(name)) != 0) {
      return {std::make_unique<MemoryHeldDirectory>(files_, Path(name)), 0};
    }
    const std::optional<std::uint64_t> node = files_.image_.NodeOf(Path(name));
    if (!node) return {nullptr, ENOENT};
    // A link is not followed, even to a directory: it gives ELOOP, and a file gives ENOTDIR.
    // OpenHeldDirectory does follow links.
    return {nullptr, files_.NodeAt(*node).kind == FileKind::symbolicLink ? ELOOP : ENOTDIR};
  }

  int ChangeOwner(std::optional<unsigned>, unsigned) override { return 0; }

  int SetPermissionBits(unsigned bits) override {
    const auto directory = files_.image_.directories.find(path_);
    if (directory == files_.image_.directories.end()) return ENOENT;
    // Changes the image without a step, so images replayed from the steps keep the bits that the
    // directory was made or added with.
    directory->second = bits & 07777;
    return 0;
  }

 private:
  std::string Path(const std::string& name) const { return JoinedPath(path_, name); }

  PowerCutFileSystem& files_;
  std::string path_;
};

Opened<HeldDirectory> PowerCutFileSystem::OpenHeldDirectory(const std::string& name) {
  // Follows links by itself, since Followed looks for nodes and would miss a directory at the end.
  // The held directory gets the path reached, not the link's, so a later change of the link does
  // not move it.
  std::string at = name;
  for (int hop = 0; hop < 40; ++hop) {
    if (image_.directories.count(at) != 0) {
      return {std::make_unique<MemoryHeldDirectory>(*this, at), 0};
    }
    const std::optional<std::uint64_t> node = image_.NodeOf(at);
    if (!node) return {nullptr, ENOENT};
    const DiskImage::Node& held = image_.nodes.at(*node);
    if (held.kind != FileKind::symbolicLink) return {nullptr, ENOTDIR};
    at = JoinedPath(DirectoryOf(at), held.bytes);
  }
  return {nullptr, ELOOP};
}

}  // namespace vantorel::testing
