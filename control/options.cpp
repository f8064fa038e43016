/*
 * Reads the arguments in one pass from left to right, then checks that the options and operands
 * fit the command. That check waits for the end because a command may come after its options. The
 * first error stops the parse and comes back in the result beside whatever was gathered so far, so
 * a caller must look at the error before using the rest.
 */
#include "control/options.h"

#include <cstddef>
#include <optional>

#include "control/escaped_text.h"

namespace vantorel {

namespace {

struct Flag {
  std::string_view text;
  Command command;
};

constexpr Flag commandFlags[] = {
    {"--check", Command::check},     {"--print", Command::print}, {"--get", Command::get},
    {"--set", Command::set},         {"--load", Command::load},   {"--diff", Command::diff},
    {"--restore", Command::restore}, {"--keys", Command::keys},   {"--help", Command::help},
    {"--version", Command::version},
};

constexpr const char* oneCommand =
    "only one of --check, --print, --get, --set, --load, --diff, --restore, --keys, --help and "
    "--version";

std::optional<PrintForm> PrintFormNamed(std::string_view name) {
  if (name == "plain") return PrintForm::plain;
  if (name == "keys") return PrintForm::keys;
  if (name == "json") return PrintForm::json;
  // An empty name, from "--print=", ends here too and becomes a usage error.
  return std::nullopt;
}

bool Changes(Command command) {
  return command == Command::set || command == Command::load || command == Command::restore;
}

// What the options given ask of the command, or a usage error.
std::string Mismatch(const Options& options, bool fileGiven) {
  const Command command = options.command;
  if (fileGiven && command != Command::get && command != Command::print) {
    return "option '-f' is for --get and --print";
  }
  if ((options.dryRun || options.verbose || options.create) && !Changes(command)) {
    return "options '-n', '-v' and '--create' are for --set, --load and --restore";
  }
  if (options.withStamp && command != Command::diff) return "option '--stamp' is for --diff";
  const std::size_t count = options.operands.size();
  if (command == Command::get && count == 0) return "--get needs at least one key";
  if (command == Command::set && count == 0) return "--set needs at least one KEY=VALUE";
  if (command == Command::diff && count > 2) return "--diff takes at most two files";
  const bool takesOperands =
      command == Command::get || command == Command::set || command == Command::diff;
  // The file of --load and --restore is kept apart from the operands, so in "--load a b" the b is
  // refused here, as is a stray word without a command.
  if (!takesOperands && count > 0) {
    return "unknown argument '" + EscapedText(options.operands.front()) + "'";
  }
  return {};
}

}  // namespace

Options ParseOptions(const std::vector<std::string_view>& arguments) {
  Options options;
  const auto fail = [&options](std::string message) {
    options.error = std::move(message);
    return options;
  };
  bool commandGiven = false;
  bool fileGiven = false;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Tested first, so after the first "--" even a second one is an operand.
    if (optionsEnded) {
      options.operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // An option's argument: what follows its "=" in this one, or the next one.
    const auto value = [&](std::string_view option, std::string& into) {
      if (argument != option) {
        // Reached when the option is followed by "=", which the extra 1 skips: "--load=x" is cut
        // at 7 and gives x.
        into = std::string(argument.substr(option.size() + 1));
        return true;
      }
      if (i + 1 == arguments.size()) return false;
      // Moves the loop's own index, so the value is not read again as an option: "-f -n" names a
      // file "-n" and does not set the dry run.
      into = std::string(arguments[++i]);
      return true;
    };
    if (argument == "-C" || argument == "--directory") {
      if (i + 1 == arguments.size()) {
        return fail("option '" + std::string(argument) + "' needs a directory");
      }
      options.directories.emplace_back(arguments[++i]);
      continue;
    }
    if (argument.starts_with("--directory=")) {
      // 12 is the length of "--directory=".
      options.directories.emplace_back(argument.substr(12));
      continue;
    }
    // The bare "-C" was handled above, so at least one character follows here.
    if (argument.starts_with("-C")) {
      options.directories.emplace_back(argument.substr(2));
      continue;
    }
    if (argument == "-f") {
      if (!value("-f", options.file) || options.file.empty()) {
        return fail("option '-f' needs a file");
      }
      fileGiven = true;
      continue;
    }
    if (argument == "-n" || argument == "--dry-run") {
      options.dryRun = true;
      continue;
    }
    if (argument == "-v" || argument == "--verbose") {
      options.verbose = true;
      continue;
    }
    if (argument == "--create") {
      options.create = true;
      continue;
    }
    if (argument == "--stamp") {
      options.withStamp = true;
      continue;
    }
    std::optional<Command> command;
    for (const Flag& flag : commandFlags) {
      // The size test comes before the index, which keeps it in range; the "=" test keeps
      // "--printer" from passing for --print.
      const bool withValue = argument.starts_with(flag.text) &&
                             argument.size() > flag.text.size() &&
                             argument[flag.text.size()] == '=';
      if (argument != flag.text && !withValue) continue;
      if (withValue && flag.command != Command::print && flag.command != Command::load &&
          flag.command != Command::restore) {
        // A value on a command that takes none leaves the command unset, so "--check=1" ends as an
        // unknown argument below.
        break;
      }
      command = flag.command;
    }
    if (command) {
      // Giving the same command twice is refused too.
      if (commandGiven) return fail(oneCommand);
      commandGiven = true;
      options.command = *command;
      if (*command == Command::print && argument != "--print") {
        // 8 skips "--print=". A form is read from this argument alone, so in "--print json" the
        // word is an operand and is refused at the end.
        const std::optional<PrintForm> form = PrintFormNamed(argument.substr(8));
        if (!form) return fail("--print takes plain, keys or json");
        options.printForm = *form;
      }
      if ((*command == Command::load || *command == Command::restore) &&
          !value(*command == Command::load ? "--load" : "--restore", options.commandFile)) {
        return fail("option '" + std::string(argument) + "' needs a file");
      }
      continue;
    }
    // A lone "-" passes as an operand; an operand that starts with a dash and is longer has to
    // come after "--".
    if (argument.size() > 1 && argument.front() == '-') {
      return fail("unknown argument '" + EscapedText(argument) + "'");
    }
    options.operands.emplace_back(argument);
  }
  if (std::string mismatch = Mismatch(options, fileGiven); !mismatch.empty()) {
    return fail(std::move(mismatch));
  }
  return options;
}

}  // namespace vantorel
