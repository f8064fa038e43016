#include "control/options.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <utility>

#include "script/escaped_text.h"

namespace vantorel {

namespace {

// What getopt_long gives for each option: a short option's own letter, a long-only one a code
// of its own from 256 up.
enum OptionCode : int {
  operandCode = 1,  // an operand, as a leading "-" in the short options asks
  missingArgument = ':',
  notAnOption = '?',
  directoryCode = 'C',
  fileCode = 'f',
  dryRunCode = 'n',
  verboseCode = 'v',
  createCode = 256,
  stampCode,
  forceCode,
  waitCode,
  checkCode,
  printCode,
  getCode,
  setCode,
  loadCode,
  diffCode,
  restoreCode,
  keysCode,
  editCode,
  historyCode,
  helpCode,
  versionCode,
};

// "-": operands come back in their place among the options; ":": no message of getopt's own,
// and a missing argument told apart from an unknown option.
constexpr const char* shortOptions = "-:C:f:nv";

constexpr option longOptions[] = {
    {"directory", required_argument, nullptr, directoryCode},
    {"dry-run", no_argument, nullptr, dryRunCode},
    {"verbose", no_argument, nullptr, verboseCode},
    {"create", no_argument, nullptr, createCode},
    {"stamp", no_argument, nullptr, stampCode},
    {"force", no_argument, nullptr, forceCode},
    {"wait", optional_argument, nullptr, waitCode},
    {"check", no_argument, nullptr, checkCode},
    {"print", optional_argument, nullptr, printCode},
    {"get", optional_argument, nullptr, getCode},
    {"set", optional_argument, nullptr, setCode},
    {"load", optional_argument, nullptr, loadCode},
    {"diff", no_argument, nullptr, diffCode},
    {"restore", optional_argument, nullptr, restoreCode},
    {"keys", no_argument, nullptr, keysCode},
    {"edit", no_argument, nullptr, editCode},
    {"history", no_argument, nullptr, historyCode},
    {"help", no_argument, nullptr, helpCode},
    {"version", no_argument, nullptr, versionCode},
    {nullptr, 0, nullptr, 0},
};

constexpr std::pair<int, Command> commandCodes[] = {
    {checkCode, Command::check},     {printCode, Command::print}, {getCode, Command::get},
    {setCode, Command::set},         {loadCode, Command::load},   {diffCode, Command::diff},
    {restoreCode, Command::restore}, {keysCode, Command::keys},   {editCode, Command::edit},
    {historyCode, Command::history}, {helpCode, Command::help},   {versionCode, Command::version},
};

constexpr const char* oneCommand =
    "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, --edit, "
    "--history, --help and --version";

std::optional<Command> CommandOf(int code) {
  for (const auto& [commandCode, command] : commandCodes) {
    if (commandCode == code) return command;
  }
  return std::nullopt;
}

std::optional<PrintForm> PrintFormNamed(std::string_view name) {
  if (name == "plain") return PrintForm::plain;
  if (name == "keys") return PrintForm::keys;
  if (name == "json") return PrintForm::json;
  if (name == "schema") return PrintForm::schema;
  return std::nullopt;
}

// The seconds of --wait=SECONDS: a decimal number, 0 or more ("5", "0.5", "1e3"); one beyond
// the range of a double ("1e400") is infinite, a wait for ever.
std::optional<double> SecondsNamed(std::string_view text) {
  const bool decimal =
      !text.empty() && (std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.');
  if (!decimal || text.find_first_of("xXpP") != std::string_view::npos) return std::nullopt;
  const std::string digits(text);  // strtod reads to a NUL
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(digits.c_str(), &end);
  if (end != digits.c_str() + digits.size()) return std::nullopt;
  return seconds;
}

// The long option named `code`, as "--name".
std::string LongName(int code) {
  for (const option& each : longOptions) {
    if (each.name != nullptr && each.val == code) return std::string("--") + each.name;
  }
  return {};
}

// The usage error of a long option that getopt_long refused: `word` as given, `code` the option
// it names where it named one (it then took no value).
std::string LongOptionRefusal(std::string_view word, int code) {
  std::string_view name = word.substr(2);
  name = name.substr(0, name.find('='));
  if (code != 0) return "option '" + LongName(code) + "' takes no value";
  std::string candidates;
  int count = 0;
  for (const option& each : longOptions) {
    if (each.name == nullptr || !std::string_view(each.name).starts_with(name)) continue;
    candidates += (count++ == 0 ? "--" : ", --") + std::string(each.name);
  }
  if (count > 1 && !name.empty()) {
    return "option '--" + EscapedText(name) + "' is ambiguous: " + candidates;
  }
  return "unknown argument '" + EscapedText(word) + "'";
}

// What the options given ask of the command, or a usage error.
std::string Mismatch(const Options& options, bool fileGiven) {
  const Command command = options.command;
  if (fileGiven && command != Command::get && command != Command::print &&
      command != Command::keys) {
    return "option '-f' is for --get, --print and --keys";
  }
  if (command == Command::history && options.printForm != PrintForm::plain &&
      options.printForm != PrintForm::json) {
    return "--history prints plain or json";
  }
  const bool verboseToo = command == Command::history && !options.dryRun && !options.create;
  if ((options.dryRun || options.verbose || options.create) && !TraitsOf(command).changes &&
      !verboseToo) {
    return "options '-n', '-v' and '--create' are for --set, --load, --restore and --edit";
  }
  if (options.withStamp && command != Command::diff) return "option '--stamp' is for --diff";
  if (options.force && command != Command::restore) return "option '--force' is for --restore";
  if (options.waitSeconds && !TraitsOf(command).takesLock) {
    return "option '--wait' is for the dialogue, --set, --load, --restore and --edit";
  }
  const std::size_t count = options.operands.size();
  if (command == Command::get && count == 0) return "--get needs at least one key";
  if (command == Command::get) {
    for (const std::string& operand : options.operands) {
      if (operand.find_first_not_of(" \t") == std::string::npos) {
        return "--get: a key is missing ('" + EscapedText(operand) + "' names none)";
      }
    }
  }
  if (command == Command::set && count == 0) return "--set needs at least one KEY=VALUE";
  if (command == Command::diff && count > 2) return "--diff takes at most two files";
  if ((command == Command::load || command == Command::restore) && options.commandFile.empty()) {
    return "option '" + LongName(command == Command::load ? loadCode : restoreCode) +
           "' needs a file";
  }
  const bool takesOperands =
      command == Command::get || command == Command::set || command == Command::diff;
  if (!takesOperands && count > 0) {
    return "unknown argument '" + EscapedText(options.operands.front()) + "'";
  }
  return {};
}

}  // namespace

Options ParseOptions(const std::vector<std::string_view>& arguments) {
  // getopt_long reads a C argument vector, the program's name first.
  std::vector<std::string> words{"vantorel-config"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  Options options;
  std::string error;  // the first usage error; the rest of the line is still read for --help
  const auto fail = [&error](std::string message) {
    if (error.empty()) error = std::move(message);
  };
  bool commandGiven = false;
  bool fileGiven = false;
  bool help = false;
  // getopt keeps its place between calls: 0 starts it afresh on this line.
  optind = 0;
  for (;;) {
    // The word that holds the option read next (several short ones may share one).
    const std::string_view word = words[std::min(std::max(optind, 1), argc - 1)];
    const int code = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
    if (code == -1) break;
    const bool longForm = word.starts_with("--");
    const std::string_view value = optarg != nullptr ? std::string_view(optarg) : "";
    switch (code) {
      case operandCode:
        options.operands.emplace_back(value);
        continue;
      case missingArgument:
        fail("option '" +
             (longForm ? LongName(optopt) : "-" + std::string(1, static_cast<char>(optopt))) +
             "' needs " + (optopt == directoryCode ? "a directory" : "a file"));
        continue;
      case notAnOption:
        fail(longForm ? LongOptionRefusal(word, optopt)
                      : "unknown argument '-" +
                            EscapedText(std::string(1, static_cast<char>(optopt))) + "'");
        continue;
      case directoryCode:
        // An empty name (an unset variable) would be the directory the command was started in.
        if (value.empty())
          fail("option '" + (longForm ? LongName(code) : "-C") + "' needs a directory");
        options.directories.emplace_back(value);
        continue;
      case fileCode:
        // An empty name (an unset variable) would read QKT.CNF instead.
        if (value.empty()) fail("option '-f' needs a file");
        options.file = std::string(value);
        fileGiven = true;
        continue;
      case dryRunCode:
        options.dryRun = true;
        continue;
      case verboseCode:
        options.verbose = true;
        continue;
      case createCode:
        options.create = true;
        continue;
      case stampCode:
        options.withStamp = true;
        continue;
      case forceCode:
        options.force = true;
        continue;
      case waitCode:
        options.waitSeconds = optarg != nullptr ? SecondsNamed(value) : defaultWaitSeconds;
        if (!options.waitSeconds) {
          fail("--wait takes a number of seconds, 0 or more ('" + EscapedText(value) + "')");
        }
        continue;
      default:
        break;
    }
    const std::optional<Command> command = CommandOf(code);
    if (!command) continue;  // no other code is asked for
    if (*command == Command::help) {
      help = true;
      continue;
    }
    // --get and --set add up: their operands go to the one command.
    const bool adds = *command == Command::get || *command == Command::set;
    // --history takes --print's form: --history --print=json.
    const bool history = (*command == Command::history && options.command == Command::print) ||
                         (*command == Command::print && options.command == Command::history);
    if (commandGiven && !(adds && options.command == *command) && !history) fail(oneCommand);
    commandGiven = true;
    if (!history || *command == Command::history) options.command = *command;
    if (optarg == nullptr) continue;
    if (*command == Command::print) {
      const std::optional<PrintForm> form = PrintFormNamed(value);
      if (!form) fail("--print takes plain, keys, json or schema");
      if (form) options.printForm = *form;
    } else if (adds) {
      options.operands.emplace_back(value);
    } else if (value.empty()) {
      fail("option '" + LongName(code) + "' needs a file");
    } else {
      options.commandFile = std::string(value);  // --load=FILE, --restore=FILE
    }
  }
  // After "--": operands.
  for (int i = std::max(optind, 1); i < argc; ++i) options.operands.push_back(words[i]);
  if (help) {
    Options asked;
    asked.command = Command::help;
    return asked;
  }
  if (!error.empty()) {
    options.error = std::move(error);
    return options;
  }
  // The file of --load and --restore is their operand, unless it came after "=".
  const bool takesFile = options.command == Command::load || options.command == Command::restore;
  if (takesFile && options.commandFile.empty() && !options.operands.empty()) {
    options.commandFile = options.operands.front();
    options.operands.erase(options.operands.begin());
  }
  options.error = Mismatch(options, fileGiven);
  return options;
}

}  // namespace vantorel
