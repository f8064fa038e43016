/*
 * Looks at the backup and the configuration by name, without reading either, and puts what it
 * finds in front of the report of a load. LookAt sorts a path into one of four presences,
 * BackupWarnings turns two combinations of them into lines, and CheckConfigAndBackup merges those
 * with CheckConfig's report. The looks use `directory` while the load goes through `files`, so
 * both must refer to the same place.
 */
#include "control/check_backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <string_view>

#include "config/config_file.h"

namespace vantorel {

namespace {

enum class Presence { missing, regularFile, other, unknown };

struct Look {
  Presence presence = Presence::unknown;
  std::string_view what;  // for `other`: what stands under the name instead
};

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// What stands under `path`, a link followed.
Look LookAt(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISREG(status.st_mode)) return {Presence::regularFile, {}};
    return {Presence::other, KindOf(status.st_mode)};
  }
  // Another error, such as EACCES, leaves the presence `unknown`, for which BackupWarnings has no
  // line: nothing is claimed about a file that could not be examined.
  if (errno != ENOENT) return {};
  // ENOENT also comes from a link whose target is gone; lstat looks at the link itself and so
  // tells it from a free name.
  if (::lstat(path.c_str(), &status) == 0) return {Presence::other, "a link to nothing"};
  return errno == ENOENT ? Look{Presence::missing, {}} : Look{};
}

}  // namespace

std::vector<std::string> BackupWarnings(const std::string& directory) {
  const std::string prefix = std::string(backupFileName) + ": warning: ";
  const Look backup = LookAt(directory + "/" + backupFileName);
  std::vector<std::string> lines;
  if (backup.presence == Presence::other) {
    lines.push_back(prefix + "is " + std::string(backup.what) +
                    ", not a copy of a configuration: no save keeps a backup while it stands");
  }
  if (backup.presence == Presence::regularFile &&
      LookAt(directory + "/" + configFileName).presence == Presence::missing) {
    lines.push_back(prefix + "there is a backup but no " + configFileName +
                    ": a run would start from an empty configuration; copy " + backupFileName +
                    " to " + configFileName + " to go on from the backup");
  }
  return lines;
}

CheckReport CheckConfigAndBackup(FileSystem& files, const std::string& directory) {
  CheckReport report = CheckConfig(files);
  std::vector<std::string> lines = BackupWarnings(directory);
  if (lines.empty()) return report;
  // Only `clean` is raised: a load that failed keeps its status even with backup lines in front.
  if (report.status == CheckStatus::clean) report.status = CheckStatus::warnings;
  lines.insert(lines.end(), report.lines.begin(), report.lines.end());
  report.lines = std::move(lines);
  return report;
}

}  // namespace vantorel
