#pragma once
// The history of saves for scripts: --history lists the versions, and "@N" names version N
// wherever a command reads a file ("-f @3", "--diff @3", "--restore @3"); "./@3" names a file.

#include <functional>

#include "config/save_history.h"
#include "script/request.h"
#include "script/script.h"

namespace vantorel {

// --history: the versions newest first, one line each (number, date, operator, how, the changed
// settings in short); -v each change as "key: old -> new" below its version; --print=json the
// list as JSON.
ScriptOutcome ListHistory(const Options& options, ScriptContext& context);

// Whether a file that the command reads is named as a version.
bool NamesVersion(const Options& options);

// Runs `command` with every version that `options` names read first and given to it as a file of
// that name; a version that cannot be read ends the command here, with its status.
ScriptOutcome WithVersions(
    const Options& options, ScriptContext& context,
    const std::function<ScriptOutcome(const Options&, ScriptContext&)>& command);

// How a save of the command `options` asks for is recorded.
VersionOrigin SaveOrigin(const Options& options);

}  // namespace vantorel
