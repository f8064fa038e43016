// Bytes made safe to print on a terminal: the escaped text of a file's or a command line's
// bytes, and the shell word that reads back as them.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "script/escaped_text.h"

namespace vantorel {
namespace {

TEST(EscapedTextTest, HoldsOnlyPrintableAscii) {
  EXPECT_EQ(EscapedText("MAINLINE 1,2"), "MAINLINE 1,2");
  EXPECT_EQ(EscapedText("C:\\NET \"x\""), "C:\\\\NET \\\"x\\\"");
  EXPECT_EQ(EscapedText(std::string_view("\0\t\r\n\x1b\x7f\x80\x9b\xff", 9)),
            "\\x00\\x09\\x0D\\x0A\\x1B\\x7F\\x80\\x9B\\xFF");
}

// A shell word reads back as the bytes it was made of, in every shell that reads $'...'; what it
// prints holds printable ASCII only.
TEST(ShellWordTest, ReadsBackAsItsBytes) {
  const std::vector<std::pair<std::string, std::string>> forms = {
      {"/net/north", "'/net/north'"},
      {"", "''"},
      {"north's", "'north'\\''s'"},
      {"'", "\\'"},
      {"C:\\NET \"x\" $(id)", "'C:\\NET \"x\" $(id)'"},
      {"/home/jos\xC3\xA9/net", "'/home/jos'$'\\xC3\\xA9''/net'"},
      {"a\nb\x1b[2J", "'a'$'\\x0A''b'$'\\x1B''[2J'"},
  };
  for (const auto& [bytes, word] : forms) EXPECT_EQ(ShellWord(bytes), word) << EscapedText(bytes);

  const std::vector<std::string> names = {"north's; rm -r ~", "jos\xC3\xA9 \\ \"q\"",
                                          "\x01\x7f\xff'\\x41'", "a\n\tb"};
  for (const char* shell : {"bash", "zsh"}) {
    if (std::system((std::string("command -v ") + shell + " >/dev/null 2>&1").c_str()) != 0) {
      continue;  // not installed: the forms above still hold
    }
    for (const std::string& name : names) {
      const std::string command =
          std::string(shell) + " -c " + ShellWord("printf %s " + ShellWord(name));
      std::FILE* pipe = ::popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string read;
      char buffer[256];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        read.append(buffer, n);
      EXPECT_EQ(::pclose(pipe), 0) << shell;
      EXPECT_EQ(read, name) << shell << ": " << EscapedText(name);
    }
  }
}

}  // namespace
}  // namespace vantorel
