#include "script/script.h"

#include <string>
#include <string_view>

#include "config/config_file.h"
#include "script/change_commands.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/edit_command.h"
#include "script/escaped_text.h"
#include "script/history_command.h"
#include "script/read_commands.h"
#include "script/refusals.h"
#include "storage/path_name.h"

namespace vantorel {

std::string ShownText(std::string_view text, const TextEncoding& encoding) {
  constexpr std::size_t longest = 80;
  return MessageText(text, encoding, longest);
}

std::string ShownDirectory(const std::vector<std::string>& directories) {
  std::string shown;
  for (const std::string& directory : directories) {
    shown = shown.empty() || directory.starts_with('/') ? directory : JoinedPath(shown, directory);
  }
  return shown;
}

std::string ShownPath(const ScriptContext& context, std::string_view name) {
  if (context.shownDirectory.empty() || name.starts_with('/')) return EscapedText(name);
  return EscapedText(JoinedPath(context.shownDirectory, std::string(name)));
}

std::string LoadFailureLine(const ScriptContext& context, const ObservedLoad& load) {
  return FailureLine(load, NotOpenedReason(context.files, load.name, load),
                     ShownPath(context, load.name));
}

std::function<std::string(std::string_view)> PathsShown(const ScriptContext& context) {
  return [&context](std::string_view name) { return ShownPath(context, name); };
}

namespace {

ScriptOutcome RunCommand(const Options& options, ScriptContext& context) {
  switch (options.command) {
    case Command::get:
      return GetSettings(options, context);
    case Command::set:
    case Command::load:
      return SetSettings(options, context);
    case Command::restore:
      return RestoreSettings(options, context);
    case Command::print:
      return PrintSettings(options, context);
    case Command::diff:
      return DiffSettings(options, context);
    case Command::keys:
      return ListKeys(options, context);
    case Command::edit:
      if (context.edit != nullptr) return EditSettings(options, context, *context.edit);
      break;
    case Command::history:
      return ListHistory(options, context);
    default:
      break;
  }
  return {ExitStatus::badRequest, {}, "vantorel-config: not a script command\n"};
}

}  // namespace

ScriptOutcome RunScriptCommand(const Options& options, ScriptContext& context) {
  // A version named "@N" is read before the command reads any file.
  if (NamesVersion(options)) return WithVersions(options, context, RunCommand);
  return RunCommand(options, context);
}

}  // namespace vantorel
