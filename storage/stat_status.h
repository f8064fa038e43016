#pragma once
// What the system's stat tells of a file, as the file system interface gives it.

#include <sys/stat.h>

#include "storage/file_system.h"

namespace vantorel {

FileStatus StatusOfStat(const struct stat& status);

}  // namespace vantorel
