// The command line: the modes and the commands for scripts with their options, read as
// getopt_long reads them, the usage errors, and -C DIR with every mode.

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config/config_file.h"
#include "control/options.h"
#include "tests/control/program_process.h"
#include "tests/support/session.h"
#include "tests/support/temp_directory.h"

namespace vantorel {
namespace {

using testing::ExampleConfig;
using testing::TempDirectory;
using Names = std::vector<std::string>;

// The parser alone is tested here: ParseOptions gets the words after the program's name and no
// process is started. A command is a value of Command, and the directories are kept in the order
// in which the line gives them.
TEST(OptionsTest, ParsesTheModesAndTheDirectories) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    Names directories;
  };
  // An option that needs an argument takes the next word whatever it looks like. In "-C --check"
  // the word "--check" is the directory's name, so the command stays run. In "--directory=a b
  // --directory c -C -C" the last "-C" belongs to the one before it, which gives the three
  // directories "a b", "c" and "-C".
  for (const Case& c : {
           // No argument at all is a valid line: it asks for the dialogue, which is Command::run.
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
    // An accepted line is one whose error is empty, so this is checked along with the other
    // members.
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.directories, c.directories);
  }
}

// Lines that must be refused, each with its exact message. The messages quote the user's own
// words, so a change to the wording or to the quoting shows here.
TEST(OptionsTest, UsageErrors) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  // Two commands clash even when they are the same one: "--check --check" gives the message of
  // "--check --print". The word that starts with the byte 0x1B is quoted with that byte written as
  // the four characters \x1B, so that the message cannot send a control sequence to the terminal.
  for (const Case& c : {
           Case{{"-x"}, "unknown argument '-x'"},
           Case{{"QKT.CNF"}, "unknown argument 'QKT.CNF'"},
           Case{{"--check", "--print"},
                "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, "
                "--edit, --history, --help and --version"},
           Case{{"--check", "--check"},
                "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, "
                "--edit, --history, --help and --version"},
           Case{{"--check", "-C"}, "option '-C' needs a directory"},
           Case{{"--directory"}, "option '--directory' needs a directory"},
           Case{{"--check=yes"}, "option '--check' takes no value"},
           Case{{"\x1b[2J"}, "unknown argument '\\x1B[2J'"},
           // An empty name (an unset variable) would read QKT.CNF instead.
           Case{{"--get", "dcCount", "-f", ""}, "option '-f' needs a file"},
       }) {
    // Only the error is compared; what the other members hold after a refused line is left open.
    EXPECT_EQ(ParseOptions(c.arguments).error, c.error);
  }
}

// The commands for scripts take their operands; after "--" every argument is one.
// --history takes -v and --print's form, before it or after it, and no other form or option.
TEST(OptionsTest, HistoryTakesVerboseAndThePrintForm) {
  struct Case {
    std::vector<std::string_view> arguments;
    PrintForm form;
    bool verbose;
  };
  // Next to --history, --print only chooses the form and is no second command, whereas --check
  // with --print is refused. A bare --print gives the plain form, the same as none. "--hist" is
  // enough of the name, as no other long option starts with it.
  for (const Case& c : {
           Case{{"--history"}, PrintForm::plain, false},
           Case{{"--history", "-v"}, PrintForm::plain, true},
           Case{{"--history", "--print=json"}, PrintForm::json, false},
           Case{{"--print=json", "--history"}, PrintForm::json, false},
           Case{{"-C", "net", "--hist", "--print"}, PrintForm::plain, false},
       }) {
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.error, "") << c.arguments.front();
    EXPECT_EQ(options.command, Command::history);
    EXPECT_EQ(options.printForm, c.form);
    EXPECT_EQ(options.verbose, c.verbose);
  }
  struct Refused {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  // These fail for different reasons: a form that --history does not print, an option that belongs
  // to other commands, an operand where none is taken, and a second command. "@3" is refused both
  // as an operand and as the argument of -f.
  for (const Refused& c : {
           Refused{{"--history", "--print=keys"}, "--history prints plain or json"},
           Refused{{"--history", "--print=schema"}, "--history prints plain or json"},
           Refused{{"--history", "-n"},
                   "options '-n', '-v' and '--create' are for --set, --load, --restore and "
                   "--edit"},
           Refused{{"--history", "-f", "@3"}, "option '-f' is for --get, --print and --keys"},
           Refused{{"--history", "@3"}, "unknown argument '@3'"},
           Refused{{"--history", "--check"},
                   "only one of --check, --print, --get, --set, --load, --diff, --restore, "
                   "--keys, --edit, --history, --help and --version"},
       }) {
    // The last word names the case in a failure, since the first is "--history" in each of them.
    EXPECT_EQ(ParseOptions(c.arguments).error, c.error) << c.arguments.back();
  }
}

// Follows the words that are not options: into operands for --get, --set and --diff, into
// commandFile for --load and --restore, and into an error for a command that takes none.
TEST(OptionsTest, ScriptCommandsAndTheEndOfTheOptions) {
  struct Case {
    std::vector<std::string_view> arguments;
    Command command;
    Names operands;
    std::string commandFile;
  };
  // "--" itself is dropped and later words lose their meaning as options: "--set -n a=1 -- -C=2"
  // gives the operands "a=1" and "-C=2", and no directory. A value after "=" is taken as it
  // stands, so "--load=--x" names the file "--x". With "--print=json -f -C" the "-C" is the
  // argument of -f, hence no operand.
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
    // The one case of this kind is "-- -C x". The message names the first operand, and the loop
    // goes on before the case's other columns are compared.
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
  EXPECT_EQ(ParseOptions({"--print=schema"}).printForm, PrintForm::schema);
  EXPECT_EQ(ParseOptions({"--print=xml"}).error, "--print takes plain, keys, json or schema");
  // The "-C" that follows -f must arrive as the file's name, not as an option that then lacks its
  // directory.
  EXPECT_EQ(ParseOptions({"--print=keys", "-f", "-C"}).file, "-C");
  EXPECT_TRUE(ParseOptions({"--set", "-n", "-v", "--create", "a=1"}).dryRun);
  // The type is spelled out because a range-for cannot deduce one from nested braces. The lines
  // lack an operand or have one too many, name an unknown form, or give an option to a command
  // that does not take it.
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
       }) {
    // That there is an error is enough here; several of the wordings are checked in the tests of
    // usage errors.
    EXPECT_NE(ParseOptions(bad).error, "") << bad[0];
  }
}

// The habits of getopt_long: short options combined, an option's argument after "=" or in the
// next word, long options shortened, --get and --set given again adding to the one command,
// --load and --restore taking their file as an operand, and --wait and --force.
TEST(OptionsTest, ReadsTheLineAsGetoptLongDoes) {
  // Each member has a default, so a case names only what its line changes. The members left out
  // are compared too: a line that sets verbose without being asked to fails. Designated
  // initializers must follow the order of declaration, so a new member goes where the cases can
  // keep that order.
  struct Case {
    std::vector<std::string_view> arguments{};
    Command command = Command::run;
    Names operands{};
    std::string commandFile{};
    Names directories{};
    bool dryRun = false;
    bool verbose = false;
    // Empty means that --wait was not given, which differs from "--wait=0", a given wait of 0.0
    // seconds.
    std::optional<double> waitSeconds{};
    bool force = false;
  };
  // In a group, a letter that takes an argument ends it: "-nvCdir" is -n, -v and the directory
  // "dir", while "-nC dir" finds it in the next word. "--get a --get b c --get=d" is one command
  // with four operands, not a clash. In "-n --load -- -v" the file is the first word after "--",
  // so "-v" is its name and verbose stays false.
  for (const Case& c : {
           Case{.arguments = {"--set", "-nv", "a=1"},
          .command = Command::set,
          .operands = {"a=1"},
          .dryRun = true,
          .verbose = true},
           Case{.arguments = {"-vn", "--set=a=1"},
           .command = Command::set,
           .operands = {"a=1"},
           .dryRun = true,
           .verbose = true},
           Case{.arguments = {"-nvCdir", "--set", "a=1"},
           .command = Command::set,
           .operands = {"a=1"},
           .directories = {"dir"},
           .dryRun = true,
           .verbose = true},
           Case{.arguments = {"-nC", "dir", "--set", "a=1"},
           .command = Command::set,
           .operands = {"a=1"},
           .directories = {"dir"},
           .dryRun = true},
           Case{.arguments = {"--get=a"}, .command = Command::get, .operands = {"a"}},
           Case{.arguments = {"--get", "a", "--get", "b", "c", "--get=d"},
           .command = Command::get,
           .operands = {"a", "b", "c", "d"}},
           Case{.arguments = {"--set", "a=1", "-n", "--set", "b=2"},
           .command = Command::set,
           .operands = {"a=1", "b=2"},
           .dryRun = true},
           Case{.arguments = {"--dry", "--verb", "--se", "a=1"},
           .command = Command::set,
           .operands = {"a=1"},
           .dryRun = true,
           .verbose = true},
           Case{.arguments = {"--dir=x", "--dir", "y", "--ch"},
           .command = Command::check,
           .directories = {"x", "y"}},
           Case{.arguments = {"--load", "f", "-v"},
           .command = Command::load,
           .commandFile = "f",
           .verbose = true},
           Case{.arguments = {"-n", "--load", "--", "-v"},
           .command = Command::load,
           .commandFile = "-v",
           .dryRun = true},
           Case{.arguments = {"--lo=-"}, .command = Command::load, .commandFile = "-"},
           Case{.arguments = {"--restore", "--", "-x"},
           .command = Command::restore,
           .commandFile = "-x"},
           Case{.arguments = {"--restore", "a", "--force"},
           .command = Command::restore,
           .commandFile = "a",
           .force = true},
           Case{.arguments = {"--diff", "--", "-a", "-b"},
           .command = Command::diff,
           .operands = {"-a", "-b"}},
           Case{.arguments = {"--set", "a=1", "--wait"},
           .command = Command::set,
           .operands = {"a=1"},
           .waitSeconds = 60.0},
           Case{.arguments = {"--wait=2.5", "--load", "f"},
           .command = Command::load,
           .commandFile = "f",
           .waitSeconds = 2.5},
           Case{.arguments = {"--wa=0", "--restore=f", "--fo"},
           .command = Command::restore,
           .commandFile = "f",
           .waitSeconds = 0.0,
           .force = true},
           Case{.arguments = {"--wait=1e3"}, .waitSeconds = 1000.0},
           // Beyond the range of a double: infinite, a wait for ever.
           Case{.arguments = {"--wait=1e999"}, .waitSeconds = HUGE_VAL},
           Case{.arguments = {"--get", "--", "--wait"},
           .command = Command::get,
           .operands = {"--wait"}},
       }) {
    // Many cases start with the same word, so the last one is added to tell them apart. Both calls
    // need at least one argument in each case.
    SCOPED_TRACE(std::string(c.arguments[0]) + " " + std::string(c.arguments.back()));
    const Options options = ParseOptions(c.arguments);
    EXPECT_EQ(options.error, "");
    EXPECT_EQ(options.command, c.command);
    EXPECT_EQ(options.operands, c.operands);
    EXPECT_EQ(options.commandFile, c.commandFile);
    EXPECT_EQ(options.directories, c.directories);
    EXPECT_EQ(options.dryRun, c.dryRun);
    EXPECT_EQ(options.verbose, c.verbose);
    // Exact comparison holds for these doubles: 60, 2.5, 0 and 1000 have exact representations,
    // and an infinity equals itself. An empty optional equals only another empty one, so a wait
    // that was not asked for is caught.
    EXPECT_EQ(options.waitSeconds, c.waitSeconds);
    EXPECT_EQ(options.force, c.force);
  }
}

// The refusals that come with combined letters, shortened names and values after "=", and those of
// options given to the wrong command.
TEST(OptionsTest, UsageErrorsOfTheGetoptForms) {
  struct Case {
    std::vector<std::string_view> arguments;
    std::string error;
  };
  const std::string oneCommand =
      "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, --edit, "
      "--history, --help and --version";
  // Ends in a space because each case appends the refused text in brackets, as in "('-1')".
  const std::string seconds = "--wait takes a number of seconds, 0 or more ";
  // A wrong letter is named alone: "-nx" complains of '-x'. A shortened name is reported in full,
  // so "--dif=a" speaks of '--diff'. An ambiguous one lists its candidates, and the order of that
  // list is part of the expected text. For --wait, "inf", "nan", "0x10" and " 5" are all forms
  // that strtod would read, yet they are refused; "1e999" in the test above is accepted although
  // it overflows to infinity.
  for (const Case& c : {
           Case{{"-nx"}, "unknown argument '-x'"},
           Case{{"--frob=1"}, "unknown argument '--frob=1'"},
           Case{{"--d"}, "option '--d' is ambiguous: --directory, --dry-run, --diff"},
           Case{{"--s", "a=1"}, "option '--s' is ambiguous: --stamp, --set"},
           Case{{"--keys=1"}, "option '--keys' takes no value"},
           Case{{"--dif=a"}, "option '--diff' takes no value"},
           Case{{"--dir"}, "option '--directory' needs a directory"},
           Case{{"--print", "-nf"}, "option '-f' needs a file"},
           Case{{"--restore"}, "option '--restore' needs a file"},
           Case{{"--load="}, "option '--load' needs a file"},
           Case{{"--restore", "a", "b"}, "unknown argument 'b'"},
           Case{{"--load=a", "b"}, "unknown argument 'b'"},
           Case{{"--get", "a", "--set", "b=1"}, oneCommand},
           Case{{"--diff", "--diff"}, oneCommand},
           Case{{"--wait=", "--set", "a=1"}, seconds + "('')"},
           Case{{"--wait=-1", "--set", "a=1"}, seconds + "('-1')"},
           Case{{"--wait=x", "--set", "a=1"}, seconds + "('x')"},
           Case{{"--wait=inf", "--set", "a=1"}, seconds + "('inf')"},
           Case{{"--wait=nan", "--set", "a=1"}, seconds + "('nan')"},
           Case{{"--wait=0x10", "--set", "a=1"}, seconds + "('0x10')"},
           Case{{"--wait= 5", "--set", "a=1"}, seconds + "(' 5')"},
           Case{{"--get", "a", "--wait"},
                "option '--wait' is for the dialogue, --set, --load, --restore and --edit"},
           Case{{"--check", "--wait=1"},
                "option '--wait' is for the dialogue, --set, --load, --restore and --edit"},
           Case{{"--set", "a=1", "--force"}, "option '--force' is for --restore"},
           Case{{"--keys", "-f", "x", "-n"},
                "options '-n', '-v' and '--create' are for --set, --load, --restore and --edit"},
           Case{{"--diff", "-f", "x"}, "option '-f' is for --get, --print and --keys"},
       }) {
    EXPECT_EQ(ParseOptions(c.arguments).error, c.error) << c.arguments[0];
  }
}

// --help anywhere before "--" asks for the help alone, even on a line that is wrong otherwise;
// after "--" it is an operand.
TEST(OptionsTest, HelpAnywhereBeforeTheEndOfTheOptions) {
  // Help wins over an unknown option, over two commands that clash and over operands already read.
  // In "--load --help" it is not taken for the file to load, unlike a word that follows -C.
  for (const std::vector<std::string_view>& arguments : std::vector<std::vector<std::string_view>>{
           {"--help"},
           {"--set", "a=1", "--help"},
           {"--help", "--version"},
           {"-x", "--help"},
           {"--check", "--print", "--he"},
           {"--load", "--help"},
       }) {
    const Options options = ParseOptions(arguments);
    EXPECT_EQ(options.error, "") << arguments.back();
    EXPECT_EQ(options.command, Command::help) << arguments.back();
    // "--set a=1 --help" must not keep "a=1": the operands read before the help was found are
    // dropped.
    EXPECT_EQ(options.operands, Names{});
  }
  // The operand before "--" and the one after it end up in one list, in the order of the line.
  const Options operand = ParseOptions({"--get", "a", "--", "--help"});
  EXPECT_EQ(operand.command, Command::get);
  EXPECT_EQ(operand.operands, (Names{"a", "--help"}));
}

// getopt keeps its place in globals of its own: each line is read afresh, also after one that
// ended inside a group of short options or on an error.
TEST(OptionsTest, EachLineIsReadAfresh) {
  // The rounds repeat the same calls so that each line is also read after the ones that end a
  // round, not only in a fresh process.
  for (int round = 0; round < 3; ++round) {
    // Stops at "x" with "v" still unread in the group. A reader that kept its place would go on
    // with that "v" in the next line.
    EXPECT_EQ(ParseOptions({"-nxv"}).error, "unknown argument '-x'");
    EXPECT_EQ(ParseOptions({"-nC"}).error, "option '-C' needs a directory");
    // Follows two refused lines that both held -n. dryRun must be false here, which shows that
    // nothing of them is carried over, and the group "-vC" must be read from its first letter.
    const Options afterwards = ParseOptions({"-vC", "d", "--set", "a=1"});
    EXPECT_EQ(afterwards.error, "");
    EXPECT_EQ(afterwards.directories, Names{"d"});
    EXPECT_TRUE(afterwards.verbose);
    EXPECT_FALSE(afterwards.dryRun);
    EXPECT_EQ(afterwards.operands, Names{"a=1"});
    EXPECT_EQ(ParseOptions({"--get", "--", "-n"}).operands, Names{"-n"});
    EXPECT_EQ(ParseOptions({}).command, Command::run);
  }
}

// -C with each mode works in the directory named and touches the current one not at all.
TEST(OptionsTest, DirectoryOptionWorksInTheDirectoryNamed) {
  // The program is started in this directory, which stays empty; the configuration lies only under
  // `base`. A command that looked in the starting directory would therefore find no file.
  TempDirectory current;
  TempDirectory base;
  ::mkdir(base.PathOf("net").c_str(), 0755);
  ::mkdir(base.PathOf("net/north").c_str(), 0755);
  // Has to resolve from `current`, as the program is started there.
  const std::string north = base.PathOf("net/north");
  // Writes the bytes unchanged, with their length given rather than found by a terminating zero.
  // The file is closed before the program is started, so that no byte is left in the stream's
  // buffer.
  const auto write = [&](std::string_view bytes) {
    std::FILE* file = std::fopen((north + "/QKT.CNF").c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  };
  write(ExampleConfig());

  EXPECT_EQ(testing::RunConfigProgram(current.path(), {"-C", north, "--check"}).status, 0);
  const testing::Outcome printed =
      testing::RunConfigProgram(current.path(), {"--print", "--directory=" + north});
  EXPECT_EQ(printed.status, 0);
  // The status alone does not show which file was read; the system's name from the example does.
  EXPECT_NE(printed.out.find("\"MAINLINE\""), std::string::npos);
  // Each -C is taken from the one before, as make and git take it.
  EXPECT_EQ(testing::RunConfigProgram(current.path(),
                                      {"-C", base.path(), "-C", "net", "-Cnorth", "--check"})
                .status,
            0);
  // A run saves there.
  EXPECT_EQ(testing::RunConfigProgram(current.path(), {"-C", north}, "2\n4\n").status, 0);
  // The first save of an existing file keeps a backup beside it, so this name in `north` shows
  // that the save happened there.
  EXPECT_TRUE(std::ifstream(north + "/QKTCNF.BAK").good());
  // Checked after all the runs: none of them, the save included, left a file, a backup or a
  // history where the program was started.
  EXPECT_EQ(current.Names(), Names{});
}

TEST(OptionsTest, ADirectoryThatCannotBeEnteredIsAUsageErrorTouchingNothing) {
  TempDirectory current;
  // A file that could be saved. If the program carried on in the starting directory after failing
  // to enter the other, the input "2\n4\n" would save this one and the snapshot would differ.
  current.Write(configFileName, ExampleConfig());
  // Exists but is a regular file, so entering it fails with another reason than a missing name
  // does.
  current.Write("plain", "not a directory");
  // Taken once and compared after each case, so the cases share one directory and must all leave
  // it as it was.
  const auto before = testing::Snapshot(current.path());
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  // An empty name is refused as a missing argument before any directory is tried, in both
  // spellings. The names that are tried are quoted with the system's reason, and a control byte in
  // them is escaped as in the parser's own messages.
  for (const Case& c : {
           Case{{"-C", "missing"},
                "vantorel-config: cannot enter the directory 'missing': No such file or "
                "directory\n"},
           Case{{"-C", "plain", "--check"},
                "vantorel-config: cannot enter the directory 'plain': Not a directory\n"},
           Case{{"--directory=", "--print"},
                "vantorel-config: option '--directory' needs a directory\n"},
           Case{{"-C", "", "--print"}, "vantorel-config: option '-C' needs a directory\n"},
           Case{{"-C", "missing\x1b[2J"},
                "vantorel-config: cannot enter the directory 'missing\\x1B[2J': No such file or "
                "directory\n"},
       }) {
    SCOPED_TRACE(c.arguments[0]);
    const testing::Outcome outcome =
        testing::RunConfigProgram(current.path(), c.arguments, "2\n4\n");
    EXPECT_EQ(outcome.status, 2);
    // Nothing on standard output: the dialogue did not begin, although input was waiting for it.
    EXPECT_EQ(outcome.out, "");
    // A usage error, with the line that tells where to learn more.
    EXPECT_EQ(outcome.err, c.err + usageHint);
    EXPECT_EQ(testing::Snapshot(current.path()), before);
  }
  const testing::Outcome missing = testing::RunConfigProgram(current.path(), {"--check", "-C"});
  EXPECT_EQ(missing.status, 2);
  // The hint is written out here, whereas the loop above compares with usageHint and would follow
  // a change to that constant.
  EXPECT_EQ(missing.err,
            "vantorel-config: option '-C' needs a directory\nTry 'vantorel-config --help' for "
            "more information.\n");
}

}  // namespace
}  // namespace vantorel
