/*
 * Sends a parsed command line to the function that carries it out and returns that function's
 * outcome unchanged. RunScriptCommand is the way in; where the options name a version, it hands
 * RunCommand to WithVersions instead of calling it directly.
 */
#include "script/script.h"

#include "script/change_commands.h"
#include "script/edit_command.h"
#include "script/history_command.h"
#include "script/read_commands.h"
#include "script/refusals.h"

namespace vantorel {

namespace {

ScriptOutcome RunCommand(const Options& options, ScriptContext& context) {
  switch (options.command) {
    case Command::get:
      return GetSettings(options, context);
    case Command::set:
    // Shares the path of --set, so SetSettings has to tell the two apart by the options.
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
      // --edit needs the editor that the context carries; with a null pointer it ends as a bad
      // request below.
      if (context.edit != nullptr) return EditSettings(options, context, *context.edit);
      break;
    case Command::history:
      return ListHistory(options, context);
    // Reached by run, check, help and version, which commandTraits does not mark as for scripts.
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
