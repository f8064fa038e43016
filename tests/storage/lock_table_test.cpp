// The holder of a whole-file lock as the kernel's table of locks (/proc/locks) names it.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "storage/lock_table.h"

namespace vantorel {
namespace {

// Lines as the kernel writes them: a POSIX lock, an open file description's lock (no process),
// whole-file locks and one waiting for a lock that is held.
const std::string table =
    "1: POSIX  ADVISORY  WRITE 1369 00:19:585 0 EOF\n"
    "2: OFDLCK ADVISORY  READ  -1 fe:00:777 0 EOF\n"
    "3: FLOCK  ADVISORY  WRITE 820 fd:0a:1835018 0 EOF\n"
    "4: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF\n"
    "4: -> FLOCK  ADVISORY  WRITE 1240 fe:00:5678 0 EOF\n"
    "5: POSIX  ADVISORY  WRITE 2000 08:01:4242 0 EOF\n"
    "6: FLOCK  ADVISORY  WRITE 2001 08:01:4242 0 EOF";  // the last line without its line end

TEST(LockTableTest, TheHolderOfAWholeFileLockOnTheFile) {
  struct Case {
    const char* name;
    std::string table;
    LockedFile file;
    std::optional<int> holder;
  };
  for (const Case& c : {
           Case{"a flock", table, {0xfe, 0x00, 5678}, 1234},
           Case{"the device in hexadecimal", table, {0xfd, 0x0a, 1835018}, 820},
           Case{"the flock, not the POSIX lock before it", table, {0x08, 0x01, 4242}, 2001},
           Case{"a POSIX lock alone", table, {0x00, 0x19, 585}, std::nullopt},
           Case{"an open file description's lock", table, {0xfe, 0x00, 777}, std::nullopt},
           Case{"another inode", table, {0xfe, 0x00, 5679}, std::nullopt},
           Case{"another minor number", table, {0xfe, 0x01, 5678}, std::nullopt},
           Case{"another major number", table, {0xfd, 0x00, 5678}, std::nullopt},
           Case{"the waiter alone",
                "1: -> FLOCK  ADVISORY  WRITE 1240 fe:00:5678 0 EOF\n",
                {0xfe, 0x00, 5678},
                std::nullopt},
           Case{"the first of two lines",
                "1: FLOCK ADVISORY WRITE 7 01:02:3 0 EOF\n"
                "2: FLOCK ADVISORY WRITE 8 01:02:3 0 EOF\n",
                {1, 2, 3},
                7},
           Case{"tabs between the fields",
                "1:\tFLOCK\tADVISORY\tWRITE\t9\t01:02:3\t0\tEOF\n",
                {1, 2, 3},
                9},
           Case{"no process", "1: FLOCK ADVISORY WRITE 0 01:02:3 0 EOF\n", {1, 2, 3}, std::nullopt},
           Case{"a process that is no number",
                "1: FLOCK ADVISORY WRITE x 01:02:3 0 EOF\n",
                {1, 2, 3},
                std::nullopt},
           Case{"a place that is no place",
                "1: FLOCK ADVISORY WRITE 5 01-02-3 0 EOF\n",
                {1, 2, 3},
                std::nullopt},
           Case{"a line cut short", "1: FLOCK ADVISORY WRITE 5\n", {1, 2, 3}, std::nullopt},
           Case{"an empty table", "", {1, 2, 3}, std::nullopt},
       }) {
    EXPECT_EQ(FlockHolderIn(c.table, c.file), c.holder) << c.name;
  }
}

}  // namespace
}  // namespace vantorel
