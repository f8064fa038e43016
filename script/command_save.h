#pragma once
// The save of a command that changes settings, as the command tells of it: the changes shown
// (instead of saving with -n, besides with -v), the save made with the history of saves, and
// its failure or its notes worded for standard error.

#include "config/system_config.h"
#include "script/change_base.h"
#include "script/refusals.h"
#include "script/request.h"
#include "script/script.h"

namespace vantorel {

// Saves `next` over the base as one save (stamped, with the first backup and the history of
// saves; -n shows the changes instead, -v shows them too); the outcome of the whole command.
// Nothing is saved where `next` holds the base's settings.
ScriptOutcome SaveAndReport(const Options& options, ScriptContext& context, const Base& base,
                            SystemConfig next, Refusals& refusals);

}  // namespace vantorel
