/*
 * Tells what stands under a file name when that is not a plain regular file, so that messages can
 * say more than a system error does. LookAt sorts a name into one of four cases, and NameWarnings
 * and NotRegularFile word their answers from it. The NotOpenedReason overloads turn an open error,
 * or a failed load, into a reason, and return an empty string where they have nothing to add.
 * Files are only looked at here, through FileSystem, never opened or changed.
 */
#include "script/check_backup.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "config/config_file.h"
#include "script/escaped_text.h"

namespace vantorel {

namespace {

// `unknown` covers a failed lookup. No caller reports it, so a name that can't be examined gives
// no warning rather than a wrong one.
enum class Presence { missing, regularFile, other, unknown };

struct Look {
  Presence presence = Presence::unknown;
  // Views a string literal, so NotRegularFile may return it after its Look is gone.
  std::string_view what;  // for `other`: what stands under the name instead
};

std::string_view KindOf(FileKind kind) {
  switch (kind) {
    case FileKind::directory:
      return "a directory";
    case FileKind::namedPipe:
      return "a named pipe";
    case FileKind::socket:
      return "a socket";
    case FileKind::device:
      return "a device";
    case FileKind::symbolicLink:
      return "a link to nothing";
    default:
      return "not a regular file";
  }
}

// What stands under `name`, its links followed.
Look LookAt(FileSystem& files, const std::string& name) {
  // This status is of the name itself, links not followed: a dangling link therefore comes out as
  // `other` below, not as `missing`.
  const NameStatus looked = files.Status(name);
  if (looked.error != 0) return {};
  if (!looked.status) return {Presence::missing, {}};
  const ResolvedName target = FollowLinks(files, name);
  if (target.error != 0) return {};
  if (!target.status) return {Presence::other, "a link to nothing"};
  if (target.status->kind == FileKind::regular) return {Presence::regularFile, {}};
  return {Presence::other, KindOf(target.status->kind)};
}

}  // namespace

std::vector<std::string> NameWarnings(FileSystem& files) {
  const std::string warning = ": warning: is ";
  const Look config = LookAt(files, configFileName);
  const Look backup = LookAt(files, backupFileName);
  std::vector<std::string> lines;
  // The comparison is by text, so this wording must stay the same as the one LookAt returns.
  if (config.presence == Presence::other && config.what != "a link to nothing") {
    lines.push_back(configFileName + warning + std::string(config.what) +
                    ", not a regular file: no run loads or saves it");
  }
  if (backup.presence == Presence::other) {
    lines.push_back(backupFileName + warning + std::string(backup.what) +
                    ", not a copy of a configuration: no save keeps a backup while it stands");
  }
  // Needs `missing` exactly: a dangling configuration link or a failed lookup doesn't bring this
  // advice.
  if (backup.presence == Presence::regularFile && config.presence == Presence::missing) {
    lines.push_back(std::string(backupFileName) + ": warning: there is a backup but no " +
                    configFileName + ": a run would start from an empty configuration; copy " +
                    backupFileName + " to " + configFileName + " to go on from the backup");
  }
  return lines;
}

std::optional<std::string_view> NotRegularFile(FileSystem& files, const std::string& name) {
  const Look look = LookAt(files, name);
  if (look.presence != Presence::other) return std::nullopt;
  return look.what;
}

std::optional<std::string> MissingLinkTarget(FileSystem& files, const std::string& name) {
  const std::optional<FileStatus> status = files.Status(name).status;
  if (!status || status->kind != FileKind::symbolicLink) return std::nullopt;
  ResolvedName target = FollowLinks(files, name);
  // A target with a status exists, so the link isn't dangling.
  if (target.error != 0 || target.status) return std::nullopt;
  return std::move(target.name);
}

std::string NotOpenedReason(FileSystem& files, const std::string& name, int error) {
  if (error == ENOENT) {
    const std::optional<std::string> target = MissingLinkTarget(files, name);
    return target ? "a link to a missing file, '" + EscapedText(*target) + "'" : std::string();
  }
  // A directory has its own error, EISDIR; what else is no regular file is refused with EPERM.
  if (error != EPERM) return {};
  const std::optional<std::string_view> kind = NotRegularFile(files, name);
  return kind ? std::string(*kind) + ", not a regular file" : std::string();
}

std::string NotOpenedReason(FileSystem& files, const std::string& name, const ObservedLoad& load) {
  // A load with a `stop` got as far as reading, so its failure isn't about opening.
  if (!load.failure || load.stop) return {};
  // The failure code decides here, whatever systemError holds: fileNotFound is passed on as
  // ENOENT, which leads to the dangling link check.
  const bool missing = load.failure->code == FailureCode::fileNotFound;
  return NotOpenedReason(files, name, missing ? ENOENT : load.failure->systemError);
}

}  // namespace vantorel
