// What --load reads, to its last byte, through the built program: a NUL byte or anything but
// blanks after the document is refused; UTF-16 and UTF-32 are refused by name, with or without a
// byte-order mark; an input larger than a file of changes may be is refused from its size,
// before it is read. Each refusal leaves the directory as it was.

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "script/script.h"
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

const std::string unchanged = "; QKT.CNF is unchanged\n";

// `text` in UTF-16 or UTF-32 of either order: each ASCII byte widened with NUL bytes.
std::string Widened(std::string_view text, std::size_t width, bool bigEndian) {
  std::string wide;
  for (const char c : text) {
    if (bigEndian) wide.append(width - 1, '\0');
    wide += c;
    if (!bigEndian) wide.append(width - 1, '\0');
  }
  return wide;
}

TEST(LoadInputTest, EveryByteOfTheInputIsReadOrRefused) {
  struct Case {
    const char* what;
    std::string input;
    int status;
    std::string err;
  };
  const std::string tapsOff = R"({"tapCount": 0})";
  const std::string keys = "tapCount=0\n";
  const auto wide = [](const std::string& name, const char* how) {
    return "vantorel-config: standard input: in " + name + " (" + how +
           "), which --load does not read: JSON is read in UTF-8, key lines in the locale's "
           "encoding" +
           unchanged;
  };
  constexpr const char* byMark = "by its byte-order mark";
  constexpr const char* byNul = "by the NUL bytes of its first characters";
  const std::string nulAt = "vantorel-config: standard input: not JSON at ";
  const std::vector<Case> cases{
      {"a second document after a NUL byte",
       std::string("{\"tapCount\": 1}\n\0{\"stationCount\": 3}", 36), 2,
       nulAt + "line 2, column 1: a NUL byte, which no JSON text holds" + unchanged},
      {"a NUL byte alone after the document", tapsOff + std::string(1, '\0'), 2,
       nulAt + "line 1, column 16: a NUL byte, which no JSON text holds" + unchanged},
      {"a NUL byte between blanks after the document", tapsOff + std::string(" \n\0\n", 4), 2,
       nulAt + "line 2, column 1: a NUL byte, which no JSON text holds" + unchanged},
      {"a NUL byte inside the document", std::string("{\"tapCount\":\0 0}", 16), 2,
       nulAt + "line 1, column 13: a NUL byte, which no JSON text holds" + unchanged},
      {"a second document after the first", tapsOff + "\n{\"stationCount\": 3}", 2,
       nulAt + "line 2, column 1: unexpected '{'; expected end of input" + unchanged},
      {"blanks and line ends after the document", tapsOff + " \r\n\t\n", 0, ""},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + tapsOff, 0, ""},
      {"UTF-16LE with a byte-order mark", "\xFF\xFE" + Widened(tapsOff, 2, false), 2,
       wide("UTF-16LE", byMark)},
      {"UTF-16BE with a byte-order mark", "\xFE\xFF" + Widened(tapsOff, 2, true), 2,
       wide("UTF-16BE", byMark)},
      {"UTF-32LE with a byte-order mark",
       std::string("\xFF\xFE\0\0", 4) + Widened(tapsOff, 4, false), 2, wide("UTF-32LE", byMark)},
      {"UTF-32BE with a byte-order mark",
       std::string("\0\0\xFE\xFF", 4) + Widened(tapsOff, 4, true), 2, wide("UTF-32BE", byMark)},
      {"UTF-16LE without a mark", Widened(tapsOff, 2, false), 2, wide("UTF-16LE", byNul)},
      {"UTF-16BE without a mark", Widened(tapsOff, 2, true), 2, wide("UTF-16BE", byNul)},
      {"UTF-32LE without a mark", Widened(tapsOff, 4, false), 2, wide("UTF-32LE", byNul)},
      {"UTF-32BE without a mark", Widened(tapsOff, 4, true), 2, wide("UTF-32BE", byNul)},
      {"key lines in UTF-16LE with a byte-order mark", "\xFF\xFE" + Widened(keys, 2, false), 2,
       wide("UTF-16LE", byMark)},
      {"key lines in UTF-32BE without a mark", Widened(keys, 4, true), 2, wide("UTF-32BE", byNul)},
      {"key lines in UTF-8", keys, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory directory;
    directory.Write(configFileName, ExampleConfig());
    const auto before = Snapshot(directory.path());
    const Outcome outcome = RunConfigProgram(directory.path(), {"--load", "-", "-n"}, c.input);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(Snapshot(directory.path()), before);
  }
}

// How many bytes this process has read so far, as /proc counts them; nothing where it cannot.
std::optional<std::uint64_t> BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  std::uint64_t count = 0;
  while (io >> name >> count) {
    if (name == "rchar:") return count;
  }
  return std::nullopt;
}

// A file of changes larger than the limit is refused from its size: as a file, in process, with
// fewer bytes read than the limit; as the standard input through the program, with the input
// left where it stood (its offset shared with the shell that opened it).
TEST(LoadInputTest, AnInputLargerThanTheLimitIsRefusedUnread) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  const std::string big = std::string(maxRequestBytes, ' ') + "\n#";  // two bytes too many
  directory.Write("big.keys", big);
  const auto before = Snapshot(directory.path());
  const std::string refusal =
      "cannot be read: larger than 1 MB (1048576 bytes), the most a file of changes may hold" +
      unchanged;

  const std::optional<std::uint64_t> readBefore = BytesReadSoFar();
  const ScriptOutcome inProcess = testing::RunScript(directory, {"--load", "big.keys"}, {});
  const std::optional<std::uint64_t> readAfter = BytesReadSoFar();
  EXPECT_EQ(inProcess.status, 1);
  EXPECT_EQ(inProcess.err, "vantorel-config: big.keys: " + refusal);
  if (readBefore && readAfter) {
    EXPECT_LT(*readAfter - *readBefore, maxRequestBytes / 2);
  } else {
    ADD_FAILURE() << "/proc/self/io cannot be read";
  }

  // The offset of the shell's descriptor, once the program has ended, tells how far it read.
  const testing::Launch fromFile{
      {"sh", "-c",
       "exec 3<big.keys; dd bs=1 skip=\"$SKIP\" count=0 <&3 2>/dev/null; \"$0\" \"$@\" <&3; s=$?; "
       "grep '^pos:' /proc/$$/fdinfo/3 >&2; exit $s"},
      {},
      {},
      {},
      false};
  for (const auto& [skip, status, err] : std::vector<std::tuple<std::string, int, std::string>>{
           {"0", 1, "vantorel-config: standard input: " + refusal + "pos:\t0\n"},
           // From two bytes on, what is left is no larger than the limit: it is read to its end.
           {"2", 0, "pos:\t1048578\n"},
       }) {
    SCOPED_TRACE("from byte " + skip);
    testing::Launch launch = fromFile;
    launch.environment = {"SKIP=" + skip};
    const Outcome outcome = RunConfigProgram(directory.path(), {"--load", "-", "-n"}, "", launch);
    EXPECT_EQ(outcome.status, status);
    EXPECT_EQ(outcome.err, err);
  }
  EXPECT_EQ(Snapshot(directory.path()), before);
}

}  // namespace
}  // namespace vantorel
