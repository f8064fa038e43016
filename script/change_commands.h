#pragma once
// The commands that change settings from a script in one save: --set and --load, which change
// the settings they name, and --restore, which puts a whole file's in their place.

#include "script/request.h"
#include "script/script.h"

namespace vantorel {

// --set KEY=VALUE... and --load FILE.
ScriptOutcome SetSettings(const Options& options, ScriptContext& context);

// --restore FILE.
ScriptOutcome RestoreSettings(const Options& options, ScriptContext& context);

}  // namespace vantorel
