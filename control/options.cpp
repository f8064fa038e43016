#include "control/options.h"

#include <cstddef>

#include "control/escaped_text.h"

namespace vantorel {

namespace {

struct Flag {
  std::string_view text;
  Command command;
};

constexpr Flag commandFlags[] = {
    {"--check", Command::check},
    {"--print", Command::print},
    {"--help", Command::help},
    {"--version", Command::version},
};

}  // namespace

Options ParseOptions(const std::vector<std::string_view>& arguments) {
  Options options;
  const auto fail = [&options](std::string message) {
    options.error = std::move(message);
    return options;
  };
  bool commandGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "-C" || argument == "--directory") {
      if (i + 1 == arguments.size()) {
        return fail("option '" + std::string(argument) + "' needs a directory");
      }
      options.directories.emplace_back(arguments[++i]);
      continue;
    }
    if (argument.starts_with("--directory=")) {
      options.directories.emplace_back(argument.substr(12));
      continue;
    }
    if (argument.starts_with("-C")) {
      options.directories.emplace_back(argument.substr(2));
      continue;
    }
    bool known = false;
    for (const Flag& flag : commandFlags) {
      if (argument != flag.text) continue;
      if (commandGiven) return fail("only one of --check, --print, --help and --version");
      options.command = flag.command;
      commandGiven = known = true;
    }
    if (!known) return fail("unknown argument '" + EscapedText(argument) + "'");
  }
  return options;
}

}  // namespace vantorel
