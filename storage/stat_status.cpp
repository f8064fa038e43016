/*
 * Turns a stat result into the interface's FileStatus: the mode gives the kind and the permission
 * bits, and the other numbers are carried over.
 */
#include "storage/stat_status.h"

namespace vantorel {

FileStatus StatusOfStat(const struct stat& status) {
  FileStatus result;
  const mode_t mode = status.st_mode;
  result.kind = S_ISREG(mode)                    ? FileKind::regular
                : S_ISDIR(mode)                  ? FileKind::directory
                : S_ISLNK(mode)                  ? FileKind::symbolicLink
                : S_ISFIFO(mode)                 ? FileKind::namedPipe
                : S_ISSOCK(mode)                 ? FileKind::socket
                : S_ISCHR(mode) || S_ISBLK(mode) ? FileKind::device
                                                 : FileKind::other;
  // Masks off the file type but keeps set-user-ID, set-group-ID and sticky: 0100644 gives 0644.
  result.permissionBits = status.st_mode & 07777;
  result.links = status.st_nlink;
  result.owner = status.st_uid;
  result.group = status.st_gid;
  result.device = status.st_dev;
  result.inode = status.st_ino;
  return result;
}

}  // namespace vantorel
