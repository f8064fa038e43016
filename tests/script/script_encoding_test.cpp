// The encoding of the user's locale is made when a command first converts a text or shows one in
// a message, and only then: a command that converts none (a number's --get, --keys, JSON, the
// plain --print) never sets up the locale nor a conversion of iconv's.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "control/options.h"
#include "script/script.h"
#include "script/script_text.h"
#include "storage/file_system.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::TempDirectory;

// An encoding from a source that counts how often it is asked.
TextEncoding Counted(std::shared_ptr<int> asked, std::string codeset) {
  return TextEncoding([asked, codeset] {
    ++*asked;
    return TextEncoding(codeset);
  });
}

TEST(ScriptEncodingTest, AnEncodingFromASourceIsMadeWhenFirstNeededAndOnce) {
  const auto asked = std::make_shared<int>(0);
  const TextEncoding latin1("ISO-8859-1");
  const TextEncoding encoding = Counted(asked, "ISO-8859-1");
  EXPECT_EQ(*asked, 0);
  EXPECT_EQ(encoding.Codeset(), "ISO-8859-1");
  EXPECT_EQ(*asked, 1);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(encoding.Shown(static_cast<unsigned char>(byte)),
              latin1.Shown(static_cast<unsigned char>(byte)))
        << byte;
  }
  EXPECT_FALSE(encoding.IsUtf8());
  const TextEncoding copy = encoding;  // made once it is there: the same table
  EXPECT_EQ(copy.Shown(0x80), latin1.Shown(0x80));
  EXPECT_EQ(*asked, 1);
}

TEST(ScriptEncodingTest, OnlyACommandThatConvertsATextAsksForTheLocalesEncoding) {
  TempDirectory directory;
  directory.Write(configFileName, ExampleConfig());
  struct Case {
    std::vector<std::string_view> arguments;
    bool asks;
  };
  for (const Case& c : {
           Case{{"--get", "topEndFrequency"}, false},
           Case{{"--get", "topEndFrequency", "tapCount", "taps.1.value"}, false},
           Case{{"--keys"}, false},
           Case{{"--keys", "-f", "QKT.CNF"}, false},
           Case{{"--print=json"}, false},
           Case{{"--print"}, false},
           Case{{"--diff", "QKT.CNF", "QKT.CNF"}, false},
           Case{{"--get", "systemFile"}, true},
           Case{{"--get", "noSuchKey"}, true},  // the key is shown as the command line gave it
           Case{{"--print=keys"}, true},
           Case{{"--set", "-n", "systemFile=NORTH"}, true},
       }) {
    SCOPED_TRACE(std::string(c.arguments[0]) + " " + std::string(c.arguments.back()));
    const Options options = ParseOptions(c.arguments);
    ASSERT_EQ(options.error, "");
    const auto asked = std::make_shared<int>(0);
    PosixFileSystem files(directory.path());
    ScriptContext context{files,
                          directory.path(),
                          [] {
                            return Date{12, 20, 2026};
                          },
                          Counted(asked, "UTF-8"),
                          [](int&) { return std::optional<std::string>(); },
                          {}};
    const ScriptOutcome outcome = RunScriptCommand(options, context);
    EXPECT_EQ(*asked, c.asks ? 1 : 0) << outcome.err;
  }
}

}  // namespace
}  // namespace vantorel
