#pragma once
// A file system in memory that logs every step that changes what a disk would hold, and what a
// power cut after each step leaves on the disk under two models of durability.
//
// How to use it:
//  1. Build the disk as it stands before the work: a DiskImage, its directories, files and
//     symbolic links (all of it durable), and hand it to a PowerCutFileSystem.
//  2. Run the work through the file system: a save, a command, anything that takes a FileSystem.
//     Every step that changes the disk is appended to `steps`.
//  3. CrashImages(before, steps, model) gives, for k = 0 .. steps.size(), the disk that a power
//     cut after the first k steps leaves: element k. The last one is what the disk holds once
//     the work has ended and the power then fails.
//  4. A PowerCutFileSystem made from a crash image is the disk after the reboot: run the next
//     work on it and look at what it leaves.
//
// The two models:
//  - strict: a file's bytes are durable only at its own sync, a directory's names (a file made,
//    linked, renamed, removed, a directory made) only at the directory's sync. Before that the disk
//    holds the file as it was last synced (nothing for a new file) and the directory as it was last
//    synced. A truncate is a change of the file's bytes, durable with them at the sync.
//  - ordered, as ext4 with data=ordered: names are durable at once, in their order. A cut of a
//    file's length (truncate) is durable at once, while the bytes written are durable only at
//    the file's sync, or when the file is renamed over an existing name (ext4 then writes the
//    file's data before the rename, auto_da_alloc). A file's length grows on the disk only with
//    its bytes: what ordered mode gives, never a length whose bytes were not written.
//  - written back: ordered, where the kernel's writeback took every byte written to the disk
//    before the cut, synced or not: what the disk holds is what the file system held (the
//    files without a name gone). The other side of ordered: the steps whose bytes were never
//    synced are on the disk too, in the order of the names.
// Permission bits, owners and attributes are taken as durable at once under both. A file's bytes
// reach the disk all at once or not at all: no torn writes.
//
// The file system itself: one device, files numbered in the order they are made. A name is
// looked up in its directory (DirectoryOf); the directories are those of the image, so that a
// name in another directory is ENOENT. Symbolic links are followed where the interface says.
// Locks are always granted.
// A directory held open (OpenHeldDirectory) takes its names in the image's directory of that
// name, and every step it makes is logged as the file system's own are; its modification times
// are all 0.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "storage/file_system.h"

namespace vantorel::testing {

// What a disk holds: its directories, the names in each and the files (nodes) they name; two
// names of one node are hard links.
struct DiskImage {
  struct Node {
    FileKind kind = FileKind::regular;
    std::string bytes;  // a regular file's bytes; a symbolic link's text
    unsigned bits = 0644;
    bool operator==(const Node&) const = default;
  };
  std::map<std::string, unsigned> directories{{".", 0755}};  // each with its permission bits
  std::map<std::string, std::map<std::string, std::uint64_t>> names;  // directory, name: node
  std::map<std::uint64_t, Node> nodes;
  std::uint64_t nextNode = 1;

  void AddDirectory(const std::string& name, unsigned bits = 0755);
  // A regular file, or a second name of the file `name` already has (Link), or a symbolic link.
  void AddFile(const std::string& name, const std::string& bytes, unsigned bits = 0644);
  void AddSymbolicLink(const std::string& name, const std::string& text);

  // The node under `name` (its directory and last part), a link not followed.
  std::optional<std::uint64_t> NodeOf(const std::string& name) const;
  // The bytes of the regular file `name`, a link not followed; nothing where none is there.
  std::optional<std::string> Bytes(const std::string& name) const;
  // The names of `directory`, sorted.
  std::vector<std::string> Names(const std::string& directory = ".") const;
  // Every name, its node and the start of its bytes, for a test's message.
  std::string Description() const;
  bool operator==(const DiskImage&) const = default;
};

// One step of the log: a change of the disk, by the node and the names it touches.
struct DiskStep {
  enum class Kind {
    create,         // node made (with `bits`), without a name
    write,          // node's bytes are now `bytes`
    truncate,       // node cut (or extended) to `size`; its bytes are now `bytes`
    syncFile,       // node synced
    name,           // node given `name` in `directory`
    unname,         // `name` in `directory` removed
    rename,         // `directory`/`name` (node) moved to `toDirectory`/`toName`
    syncDirectory,  // `directory` synced
    makeDirectory,  // directory `name` made in `directory`, with `bits`
  };
  Kind kind;
  std::uint64_t node = 0;
  std::string directory = {};
  std::string name = {};
  std::string toDirectory = {};
  std::string toName = {};
  std::string bytes = {};
  std::size_t size = 0;
  unsigned bits = 0;
  // One line for a test's message, such as "rename ./.QKT.CNF.12.tmp -> ./QKT.CNF (node 3)".
  std::string Text() const;
};

enum class PowerCutModel { strict, ordered, writtenBack };
const char* ModelName(PowerCutModel model);

// What a power cut after each prefix of `steps`, run from `before`, leaves under `model`:
// steps.size() + 1 images, the k-th after the first k steps.
std::vector<DiskImage> CrashImages(const DiskImage& before, const std::vector<DiskStep>& steps,
                                   PowerCutModel model);

// `before` with every step applied: the disk as the work leaves it while the power stays.
DiskImage LiveImage(DiskImage before, const std::vector<DiskStep>& steps);

class PowerCutFileSystem final : public FileSystem {
 public:
  explicit PowerCutFileSystem(DiskImage image = {});

  // What the disk holds now (the power on), and every step since this file system was made.
  const DiskImage& image() const { return image_; }
  std::vector<DiskStep> steps;

  // What the file system lets its user do.
  bool anonymousFiles = true;  // CreateAnonymous; EOPNOTSUPP otherwise
  bool hardLinks = true;       // Link; EPERM otherwise
  // Directories in which every change of a name (a new file, a link, a rename, a removal) is
  // refused with EACCES, as for a user who may write the files but not the directory.
  std::set<std::string> refusingDirectories;
  // Names that no rename may replace (EPERM), as a directory with the sticky bit keeps another
  // user's file from being replaced.
  std::set<std::string> protectedNames;
  // A disk that lies: file syncs succeed but are not logged, so that nothing they should make
  // durable is. For the test of the checker itself.
  bool dropFileSyncs = false;

  Opened<InputFile> OpenForReading(const std::string& name) override;
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) override;
  std::optional<unsigned> PermissionBits(const std::string& name) override;
  NameStatus Status(const std::string& name) override;
  LinkText ReadLink(const std::string& name) override;
  int CheckWritable(const std::string& name) override;
  int Link(const std::string& existing, const std::string& newName) override;
  Opened<OutputFile> CreateExclusive(const std::string& name,
                                     std::optional<unsigned> permissionBits) override;
  Opened<OutputFile> CreateAnonymous(const std::string& directory,
                                     std::optional<unsigned> permissionBits) override;
  int Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Remove(const std::string& name) override;
  int SyncDirectory(const std::string& directory) override;
  DirectoryListing ListDirectory(const std::string& directory) override;
  Opened<LockableFile> OpenDirectoryForLocking(const std::string& name) override;
  Opened<HeldDirectory> OpenHeldDirectory(const std::string& name) override;

  // For the files it opens: the steps they take on the disk.
  void Apply(DiskStep step);
  DiskImage::Node& NodeAt(std::uint64_t node) { return image_.nodes.at(node); }

 private:
  // The node under `name`'s link chain; ENOENT (or ELOOP) where none.
  std::optional<std::uint64_t> Followed(const std::string& name, int& error) const;
  // 0 where `directory` exists and takes new names, ENOENT or EACCES otherwise.
  int NameChangeError(const std::string& directory) const;
  Opened<OutputFile> NewFile(std::optional<unsigned> permissionBits);
  friend class MemoryHeldDirectory;

  DiskImage image_;
};

}  // namespace vantorel::testing
