#pragma once
// The commands that read settings and change nothing: --get, --print, --diff and --keys.

#include "script/request.h"
#include "script/script.h"

namespace vantorel {

// --get KEY...: each value on a line of its own.
ScriptOutcome GetSettings(const Options& options, ScriptContext& context);

// --print: the settings in one of the forms of --print.
ScriptOutcome PrintSettings(const Options& options, ScriptContext& context);

// --diff [OLD [NEW]]: the key lines that differ.
ScriptOutcome DiffSettings(const Options& options, ScriptContext& context);

// --keys: every key of the key space, or with -f those a file has in use.
ScriptOutcome ListKeys(const Options& options, ScriptContext& context);

}  // namespace vantorel
