// What the built program prints of an old file, and whether it loads back: a text that --load
// cannot take back is told of with status 3, the output still printed; a count that no script
// may set is printed in a string that loads back while the file holds it; --check points at a
// text too long to read whole and at a stamp longer than a load reads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "tests/control/program_process.h"
#include "tests/control/script_records.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::Outcome;
using testing::RunConfigProgram;
using testing::Snapshot;
using testing::TempDirectory;

// The example with its line `line` (from 1) replaced by `text`.
std::string WithLine(std::size_t line, const std::string& text) {
  // The example ends its lines in CRLF, and `line` must be one that it has: neither search is
  // checked for a miss. Callers here use 1 and 16.
  std::string file = ExampleConfig();
  std::size_t start = 0;
  for (std::size_t i = 1; i < line; ++i) start = file.find("\r\n", start) + 2;
  // The length stops short of the line's own "\r\n", so the ending stays and the later lines keep
  // the numbers that the expected messages name, such as 12:1 and 17:1.
  return file.replace(start, file.find("\r\n", start) - start, text);
}

// Each row is one run of the program on its own file; where loadBack is set, the row's standard
// output is then fed to a second run in the same directory.
TEST(RoundTripTest, WhatIsPrintedLoadsBackOrIsToldOf) {
  // The checks differ in strictness: err must match standard error whole, so an empty err means
  // that nothing was told, while outHolds need only occur somewhere in the output.
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> arguments;
    int status;
    std::string outHolds;  // a piece of the output
    std::string err;
    int loadBack;  // the status of --load of the output onto the same file; -1: not tried
  };
  // Shared by the keys and the JSON row: the notice does not depend on the format printed. The
  // message escapes the inner quote with a backslash, though the key line prints it bare.
  const std::string quoteLine =
      "vantorel-config: QKT.CNF:1:1: systemFile: the text \"MAIN\\\"LINE\" holds a double quote, "
      "which --load does not take back (--check tells more)\n";
  // The field is written without enclosing quotes, and the quote in its middle is read as part of
  // the text.
  const std::string quoted = WithLine(1, "MAIN\"LINE");
  const std::string longText = WithLine(1, "\"" + std::string(300, 'x') + "\"");
  // "Conf. on 03-07-1991 for " is 24 characters, which with the 300 of 'y' gives the 324 in the
  // expected warnings; the enclosing quotes are not counted.
  const std::string longStamp =
      WithLine(16, "\"Conf. on 03-07-1991 for " + std::string(300, 'y') + "\"");
  // The counts are Real, so a record can hold -1 or 12.5. Only the counts are changed, not the
  // list entries: the JSON then shows an empty dcs for -1, but a filled taps for 12.5, and quotes
  // both counts, where the whole count 1 stays a bare number.
  const auto withCounts = [](Real dcCount, Real tapCount) {
    SystemConfig record = testing::ExampleRecord();
    record.dcCount = dcCount;
    record.tapCount = tapCount;
    return ConfigFileText(record);
  };
  // The NUL row gives its length, 9, because a string built from the bare literal would end at
  // "MAIN". --get on the quoted text expects status 0 and no notice, unlike --print. The stamp of
  // 254 characters lies just under the limit of 255, so only the 6 bytes of "MORE\r\n" after it
  // are warned of.
  const std::vector<Case> cases{
      {"a text with a double quote, as keys",
       quoted,
       {"--print=keys"},
       3,
       "systemFile=MAIN\"LINE\n",
       quoteLine,
       2},
      {"a text with a double quote, as JSON",
       quoted,
       {"--print=json"},
       3,
       "\"systemFile\": \"MAIN\\\"LINE\"",
       quoteLine,
       2},
      {"a text with a NUL byte, as JSON",
       WithLine(1, std::string("MAIN\0LINE", 9)),
       {"--print=json"},
       3,
       "\"systemFile\": \"MAIN\xE2\x90\x80LINE\"",
       "vantorel-config: QKT.CNF:1:1: systemFile: the text \"MAIN\\x00LINE\" holds a NUL byte, "
       "which --load does not take back (--check tells more)\n",
       2},
      {"a text with a double quote, --get",
       quoted,
       {"--get", "systemFile"},
       0,
       "MAIN\"LINE\n",
       "",
       -1},
      {"a negative count, as JSON",
       withCounts(-1, 0),
       {"--print=json"},
       0,
       "\"dcCount\": \"-1\",\n  \"dcs\": []",
       "",
       0},
      {"a fractional count above the capacity, as JSON",
       withCounts(1, 12.5f),
       {"--print=json"},
       0,
       "\"tapCount\": \"12.5\",\n  \"taps\": [\n",
       "",
       0},
      {"a negative count, as keys", withCounts(-1, 0), {"--print=keys"}, 0, "dcCount=-1\n", "", 0},
      {"a whole count, as JSON", ExampleConfig(), {"--print=json"}, 0, "\"dcCount\": 1,", "", 0},
      {"--check of a text too long to read whole",
       longText,
       {"--check"},
       1,
       "QKT.CNF:1:1: warning: a text of 300 characters; a load takes its first 255 and reads the "
       "rest as the following fields\n"
       "QKT.CNF:12:1: failure 9 in line# 410: the tap count \"48\" is above the 12 entries its "
       "list holds\n"
       "QKT.CNF: does not load: a run would end with this failure report\n",
       "",
       -1},
      {"--check of a stamp longer than a load reads",
       longStamp,
       {"--check"},
       3,
       "QKT.CNF:16:1: warning: the stamp, of 324 characters, is longer than the 255 that a load "
       "reads: the rest of its line is never read, and a save writes a new stamp\n"
       "QKT.CNF: loads, with 1 warning; a save keeps every value as it is\n",
       "",
       -1},
      {"--check of a long stamp and a line after it",
       longStamp + "MORE\r\n",
       {"--check"},
       3,
       "QKT.CNF:16:1: warning: the stamp, of 324 characters, is longer than the 255 that a load "
       "reads: the rest of its line is never read, and a save writes a new stamp\n"
       "QKT.CNF:17:1: warning: 6 bytes after the stamp's line, never read, which a save drops\n"
       "QKT.CNF: loads, with 2 warnings: a save would not write back what the file holds\n",
       "",
       -1},
      {"--check of a stamp of 254 characters and a line after it",
       WithLine(16, "\"" + std::string(254, 'y') + "\"") + "MORE\r\n",
       {"--check"},
       3,
       "QKT.CNF:17:1: warning: 6 bytes after the stamp's line, never read, which a save drops\n"
       "QKT.CNF: loads, with 1 warning: a save would not write back what the file holds\n",
       "",
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each row, so that no row meets files left by another.
    TempDirectory directory;
    directory.Write(configFileName, c.file);
    const auto before = Snapshot(directory.path());
    const Outcome outcome = RunConfigProgram(directory.path(), c.arguments);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_NE(outcome.out.find(c.outHolds), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, c.err);
    // A loadBack of 2 expects the load to be refused, 0 expects it to be taken; --get and --check
    // rows have -1, as their output is no set of changes.
    if (c.loadBack >= 0) {
      const Outcome back = RunConfigProgram(directory.path(), {"--load", "-"}, outcome.out);
      EXPECT_EQ(back.status, c.loadBack) << back.err;
    }
    // Compared after both runs, so this also holds the load to writing nothing: neither a refused
    // one nor one that brings back the values already in the file may alter the directory.
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

}  // namespace
}  // namespace vantorel
