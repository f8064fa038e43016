// The command line: -C DIR with every mode, the usage errors, the escaping of texts for the
// terminal, and the install with its manual page.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/escaped_text.h"
#include "control/options.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// Checks the command line from the inside out: first ParseOptions as a plain function over tables
// of arguments, then the two text encoders EscapedText and ShellWord, then the built program as a
// process. The parsing tests compare fields of the returned Options and touch no file. The process
// tests go through testing::RunConfigProgram and compare exit status, output and the contents of
// temporary directories. The last test installs the build into a temporary prefix and inspects
// what arrived there.
TEST(OptionsTest, ParsesTheModesAndTheDirectories) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    Names directories;
  };
  // An option that needs a value takes the next argument whatever it looks like. So "-C",
  // "--check" names a directory called --check and leaves the command at run, and in "-C", "-C"
  // the second is the value of the first. Directories are kept in the order given and are not
  // joined at this stage.
  for (const Case& c : {
           Case{{}, Command::run, {}},
           Case{{"--check"}, Command::check, {}},
           Case{{"--print"}, Command::print, {}},
           Case{{"--help"}, Command::help, {}},
           Case{{"--version"}, Command::version, {}},
           Case{{"-C", "a", "--check"}, Command::check, {"a"}},
           Case{{"--print", "-Cb"}, Command::print, {"b"}},
           Case{{"--directory=a b", "--directory", "c", "-C", "-C"},
                Command::run,
                {"a b", "c", "-C"}},
           Case{{"-C", "--check"}, Command::run, {"--check"}},
       }) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.directories, c.directories);
  }
}

TEST(OptionsTest, UsageErrors) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  // Giving the same command twice is refused with the same text as giving two different ones. A
  // value on an option that takes none, as in --check=yes, makes the whole argument unknown. The
  // escape byte goes in raw and must come back in the message as the four characters \x1B, since
  // the message is meant for a terminal.
  for (const Case& c : {
           Case{{"-x"}, "unknown argument '-x'"},
           Case{{"QKT.CNF"}, "unknown argument 'QKT.CNF'"},
           Case{{"--check", "--print"},
                "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, "
                "--help and --version"},
           Case{{"--check", "--check"},
                "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, "
                "--help and --version"},
           Case{{"--check", "-C"}, "option '-C' needs a directory"},
           Case{{"--directory"}, "option '--directory' needs a directory"},
           Case{{"--check=yes"}, "unknown argument '--check=yes'"},
           Case{{"\x1b[2J"}, "unknown argument '\\x1B[2J'"},
           // An empty name (an unset variable) would read QKT.CNF instead.
           Case{{"--get", "dcCount", "-f", ""}, "option '-f' needs a file"},
       }) {
    EXPECT_EQ(ParseOptions(c.arguments).error, c.error);
  }
}

// The commands for scripts take their operands; after "--" every argument is one.
TEST(OptionsTest, ScriptCommandsAndTheEndOfTheOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    Names operands;
    std::string commandFile;
  };
  // Operands on both sides of "--" are gathered in order: "a=1", "--", "-C=2" gives a=1 and -C=2.
  // The file named by --load or --restore goes to commandFile, while the names after --diff stay
  // operands. "-f" takes "-C" as its value, so that row ends with no operand and no directory.
  for (const Case& c : {
           Case{{"--get", "a", "b"}, Command::get, {"a", "b"}, ""},
           Case{{"--get", "--", "-v", "--help"}, Command::get, {"-v", "--help"}, ""},
           Case{{"--set", "-n", "a=1", "--", "-C=2"}, Command::set, {"a=1", "-C=2"}, ""},
           Case{{"--load", "-"}, Command::load, {}, "-"},
           Case{{"--load=--x"}, Command::load, {}, "--x"},
           Case{{"--restore", "QKTCNF.SAV"}, Command::restore, {}, "QKTCNF.SAV"},
           Case{{"--diff", "--", "-n"}, Command::diff, {"-n"}, ""},
           Case{{"--keys", "--"}, Command::keys, {}, ""},
           Case{{"--print=json", "-f", "-C"}, Command::print, {}, ""},
           Case{{"--", "-C", "x"}, Command::run, {"-C", "x"}, ""},
       }) {
    const Options options = ParseOptions(c.arguments);
    // Only the last row has the command run. It must fail on its first operand, so its other
    // fields are not compared.
    if (c.command == Command::run) {
      EXPECT_EQ(options.error, "unknown argument '-C'");  // the dialogue takes no operand
      continue;
    }
    EXPECT_EQ(options.error, "") << c.arguments[0];
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.operands, c.operands);
    EXPECT_EQ(options.commandFile, c.commandFile);
  }
  EXPECT_EQ(ParseOptions({"--print=json"}).printForm, PrintForm::json);
  EXPECT_EQ(ParseOptions({"--print=keys", "-f", "-C"}).file, "-C");
  EXPECT_TRUE(ParseOptions({"--set", "-n", "-v", "--create", "a=1"}).dryRun);
  // Here only the presence of an error is required, not its wording. Several rows are valid
  // options beside the wrong command: -n is accepted with --set above but refused with --get. The
  // vector type is spelled out because nested braces alone give the loop no type to deduce.
  for (const std::vector<std::string_view>& bad : std::vector<std::vector<std::string_view>>{
           {"--get"},
           {"--set"},
           {"--load"},
           {"--print=xml"},
           {"--diff", "a", "b", "c"},
           {"--keys", "x"},
           {"--get", "a", "-n"},
           {"--check", "-f", "x"},
           {"--diff", "-v"},
           {"--get", "a", "--stamp"},
           {"--get=a"},
       }) {
    EXPECT_NE(ParseOptions(bad).error, "") << bad[0];
  }
}

TEST(OptionsTest, EscapedTextHoldsOnlyPrintableAscii) {
  EXPECT_EQ(EscapedText("MAINLINE 1,2"), "MAINLINE 1,2");
  // The backslash is doubled so that the result stays unambiguous: a text that already holds the
  // characters \x1B cannot be mistaken for an escaped byte.
  EXPECT_EQ(EscapedText("C:\\NET \"x\""), "C:\\\\NET \\\"x\\\"");
  // The length is given because the first byte is NUL; built from the pointer alone, the view
  // would be empty. Each of the nine bytes becomes \x and two upper-case hex digits.
  EXPECT_EQ(EscapedText(std::string_view("\0\t\r\n\x1b\x7f\x80\x9b\xff", 9)),
            "\\x00\\x09\\x0D\\x0A\\x1B\\x7F\\x80\\x9B\\xFF");
}

// A shell word reads back as the bytes it was made of, in every shell that reads $'...'; what it
// prints holds printable ASCII only.
TEST(OptionsTest, ShellWordReadsBackAsItsBytes) {
  // A word is built from runs: printable text in '...', a single quote as \' outside any quotes,
  // and other bytes in $'...'. So north's becomes 'north', \' and 's' joined together, and a lone
  // quote needs no empty quotes around it. Closing the $'...' run after \x0A keeps the following
  // b, itself a hex digit, out of the escape.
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

  // The third name holds the literal characters \x41, which must return as those four characters
  // and not as the letter A.
  const std::vector<std::string> names = {"north's; rm -r ~", "jos\xC3\xA9 \\ \"q\"",
                                          "\x01\x7f\xff'\\x41'", "a\n\tb"};
  for (const char* shell : {"bash", "zsh"}) {
    if (std::system((std::string("command -v ") + shell + " >/dev/null 2>&1").c_str()) != 0) {
      continue;  // not installed: the forms above still hold
    }
    for (const std::string& name : names) {
      // Two layers of quoting: the inner word is read by the shell under test, the outer one by
      // the shell that popen starts. As the inner word is printable ASCII, the outer needs only
      // '...' and \', so popen's shell need not understand $'...'.
      const std::string command =
          std::string(shell) + " -c " + ShellWord("printf %s " + ShellWord(name));
      std::FILE* pipe = ::popen(command.c_str(), "r");
      ASSERT_NE(pipe, nullptr);
      std::string read;
      char buffer[256];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        read.append(buffer, n);
      EXPECT_EQ(::pclose(pipe), 0) << shell;
      // printf %s adds no newline, so the bytes read must equal the name exactly, trailing bytes
      // included.
      EXPECT_EQ(read, name) << shell << ": " << EscapedText(name);
    }
  }
}

// -C with each mode works in the directory named and touches the current one not at all.
TEST(OptionsTest, DirectoryOptionWorksInTheDirectoryNamed) {
  TempDirectory current;
  TempDirectory base;
  ::mkdir(base.PathOf("net").c_str(), 0755);
  ::mkdir(base.PathOf("net/north").c_str(), 0755);
  const std::string north = base.PathOf("net/north");
  // Closing the file flushes it, so the processes started below read the whole text.
  const auto write = [&](std::string_view bytes) {
    std::FILE* file = std::fopen((north + "/QKT.CNF").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  };
  write(ExampleConfig());

  // The program starts in the empty directory and reaches the file only through the option. The
  // next run puts the mode first and uses the long spelling, so neither order nor form may matter.
  EXPECT_EQ(testing::RunConfigProgram(current.path(), {"-C", north, "--check"}).status, 0);
  const testing::Outcome printed =
      testing::RunConfigProgram(current.path(), {"--print", "--directory=" + north});
  EXPECT_EQ(printed.status, 0);
  EXPECT_NE(printed.out.find("\"MAINLINE\""), std::string::npos);
  // Each -C is taken from the one before, as make and git take it.
  EXPECT_EQ(testing::RunConfigProgram(current.path(),
                                      {"-C", base.path(), "-C", "net", "-Cnorth", "--check"})
                .status,
            0);
  // A run saves there.
  EXPECT_EQ(testing::RunConfigProgram(current.path(), {"-C", north}, "2\n4\n").status, 0);
  // The backup shows that the save took place in the named directory; the empty listing below
  // shows that nothing was left where the program started.
  EXPECT_TRUE(std::ifstream(north + "/QKTCNF.BAK").good());
  EXPECT_EQ(current.Names(), Names{});
}

TEST(OptionsTest, ADirectoryThatCannotBeEnteredIsAUsageErrorTouchingNothing) {
  TempDirectory current;
  // The starting directory holds a configuration that loads, and the input below would save it. A
  // program that carried on after failing to enter the directory would therefore change the
  // snapshot.
  current.Write(configFileName, ExampleConfig());
  current.Write("plain", "not a directory");
  const auto before = testing::Snapshot(current.path());
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // The reason after the name is the system's own text for the failure. An empty name is not taken
  // as the current directory but fails like a missing one.
  for (const Case& c : {
           Case{{"-C", "missing"},
                "vantorel-config: cannot enter the directory 'missing': No such file or "
                "directory\n"},
           Case{{"-C", "plain", "--check"},
                "vantorel-config: cannot enter the directory 'plain': Not a directory\n"},
           Case{{"--directory=", "--print"},
                "vantorel-config: cannot enter the directory '': No such file or directory\n"},
           Case{{"-C", "missing\x1b[2J"},
                "vantorel-config: cannot enter the directory 'missing\\x1B[2J': No such file or "
                "directory\n"},
       }) {
    SCOPED_TRACE(c.arguments[0]);
    const testing::Outcome outcome =
        testing::RunConfigProgram(current.path(), c.arguments, "2\n4\n");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(testing::Snapshot(current.path()), before);
  }
  // A missing value is found while parsing, before any directory is entered. The status is 2
  // again, but here the usage text follows the message, so only the beginning is compared.
  const testing::Outcome missing = testing::RunConfigProgram(current.path(), {"--check", "-C"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("vantorel-config: option '-C' needs a directory\nUsage: ", 0), 0u);
}

bool CommandExists(const std::string& name) {
  // The name goes into the shell command unquoted, so it must be a plain word.
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command; gives its standard output and standard error together.
std::string Output(const std::string& command, int& status) {
  std::string text;
  // If the pipe cannot be opened, status keeps the caller's value and the text is empty. Otherwise
  // status is what pclose gives, which is 0 only when the command exits with 0.
  if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
    status = ::pclose(pipe);
  }
  return text;
}

TEST(OptionsTest, InstallPutsTheProgramAndItsManualPageUnderThePrefix) {
  TempDirectory prefix;
  // Starts as a failure, so that an install command that never ran cannot pass the assertion
  // below.
  int status = -1;
  const std::string log = Output(std::string("'") + VANTOREL_CMAKE_COMMAND + "' --install '" +
                                     VANTOREL_BINARY_DIR + "' --prefix '" + prefix.path() + "'",
                                 status);
  ASSERT_EQ(status, 0) << log;
  // The struct keyword is required, because stat is also the name of a function.
  struct stat program {};
  ASSERT_EQ(::stat(prefix.PathOf("bin/vantorel-config").c_str(), &program), 0) << log;
  EXPECT_TRUE(program.st_mode & S_IXUSR);
  const std::string page = prefix.PathOf("share/man/man1/vantorel-config.1");
  ASSERT_TRUE(std::ifstream(page).good()) << log;

  const testing::Outcome version =
      testing::RunConfigProgram(prefix.path(), {"--version"});  // the installed one runs
  EXPECT_EQ(version.status, 0);

  // The skip leaves the test here, after the install checks have run; only the rendering of the
  // page depends on groff.
  if (!CommandExists("groff")) GTEST_SKIP() << "groff is not installed";
  // Rendered without a warning, and holding each part that it documents.
  EXPECT_EQ(Output("groff -man -Tutf8 -ww -z '" + page + "'", status), "");
  EXPECT_EQ(status, 0);
  // The -P options turn off the terminal driver's escape sequences and overstriking, which would
  // split the words searched for. The ascii device also keeps hyphens as plain characters, so
  // "--check" can be found.
  const std::string rendered = Output("groff -man -Tascii -P-cbou '" + page + "'", status);
  EXPECT_EQ(status, 0);
  for (const char* text :
       {"NAME", "SYNOPSIS", "OPTIONS", "SCREENS", "KEYS", "FILES", "SAVE AND BACKUP", "EXIT STATUS",
        "--check", "--print", "--directory=dir", "QKTCNF.BAK", "flock(2)", "Ctrl+C"}) {
    EXPECT_NE(rendered.find(text), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace vantorel
