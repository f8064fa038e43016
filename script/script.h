#pragma once
// The commands for scripts: --get, --set, --load, --print, --diff, --restore, --keys, --edit and
// --history, each run by RunScriptCommand. A command that changes settings loads "QKT.CNF" once
// under the run lock, checks every change first and makes them all in one save, or, on any
// refusal, writes nothing.

#include "config/save_file.h"
#include "script/json_write.h"
#include "script/key_lines.h"
#include "script/request.h"
#include "script/script_context.h"
#include "script/shown_names.h"

namespace vantorel {

// Runs the command of `options`, the versions that it names as "@N" read first.
ScriptOutcome RunScriptCommand(const Options& options, ScriptContext& context);

}  // namespace vantorel
