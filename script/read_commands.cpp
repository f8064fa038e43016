#include "script/read_commands.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config_file.h"
#include "config/config_keys.h"
#include "script/check_config.h"
#include "script/json_schema.h"
#include "script/json_write.h"
#include "script/key_lines.h"
#include "script/observed_load.h"
#include "script/print_config.h"
#include "script/refusals.h"

namespace vantorel {

namespace {

// One line for standard error for each setting of `load`, of those in `only` where given, whose
// field in the file `name` holds no number (N/A): the record holds it as 0, and so does what a
// command prints of it.
std::string NoNumberLines(const ObservedLoad& load, const std::string& shown,
                          const std::vector<ConfigKey>* only = nullptr) {
  std::string lines;
  for (const CollectedField& field : load.fields) {
    if (!HoldsNoNumber(field)) continue;
    if (only && std::find(only->begin(), only->end(), field.key) == only->end()) continue;
    lines += programName + shown + ":" + NoNumberWarning(field, KeyName(field.key)) + "\n";
  }
  return lines;
}

// One line for standard error for each text of `load` that --print=keys and --print=json print
// but --load cannot take back (a double quote, a NUL byte, more than 254 characters), as an old
// file may hold it: the output stands, and its status tells of them.
std::string NotLoadedBackLines(const ObservedLoad& load, const std::string& shown) {
  std::string lines;
  for (const CollectedField& field : load.fields) {
    if (!TextNotLoadedBack(field)) continue;
    lines += programName + shown + ":" + NotLoadedBackWarning(field, KeyName(field.key)) + "\n";
  }
  return lines;
}

// The outcome of a command that printed `out`, with the lines of settings that hold no number:
// its output stands, and its status tells of them.
ScriptOutcome PrintedWith(std::string out, std::string noNumbers,
                          ExitStatus status = ExitStatus::done) {
  return {noNumbers.empty() ? status : ExitStatus::warnings, std::move(out), std::move(noNumbers)};
}

}  // namespace

ScriptOutcome GetSettings(const Options& options, ScriptContext& context) {
  Refusals refusals;
  std::vector<ConfigKey> keys;
  for (const std::string& operand : options.operands) {
    const std::string_view name = Trimmed(operand);
    const KeyLookup lookup = FindKey(name);
    if (lookup.key) keys.push_back(*lookup.key);
    if (!lookup.key)
      refusals.Add(ExitStatus::badRequest,
                   ShownText(name, context.encoding) + ": " + lookup.reason);
  }
  if (refusals.Any()) return refusals.Outcome();
  const std::string name = options.file.empty() ? configFileName : options.file;
  const ObservedLoad load = ObserveLoad(context.files, name);
  if (load.failure) {
    refusals.Add(ExitStatus::fileTrouble, LoadFailureLine(context, load));
    return refusals.Outcome();
  }
  ScriptOutcome outcome;
  for (const ConfigKey& key : keys) {
    if (!InUse(load.config, key)) {
      const ConfigField& count = CountField(*key.list);
      refusals.Add(ExitStatus::noSuchEntry,
                   KeyName(key) + ": no such entry: " + std::string(count.name) + " is " +
                       ShortestNumberText(CountOf(load.config, *key.list)));
      continue;
    }
    outcome.out += HoldsNumber(*key.field) ? ShortestNumberText(NumberOf(load.config, key))
                                           : LocaleText(TextOf(load.config, key), context.encoding);
    outcome.out += '\n';
  }
  if (refusals.Any()) return refusals.Outcome();
  return PrintedWith(std::move(outcome.out), NoNumberLines(load, ShownPath(context, name), &keys));
}

ScriptOutcome PrintSettings(const Options& options, ScriptContext& context) {
  if (options.printForm == PrintForm::schema) return {ExitStatus::done, ConfigSchema(), {}};
  const std::string name = options.file.empty() ? configFileName : options.file;
  if (options.printForm == PrintForm::plain) {
    const PrintReport report = PrintConfig(context.files, name, ShownPath(context, name));
    if (report.status != 0) {
      return {ExitStatus::fileTrouble, {}, programName + report.error + "\n"};
    }
    return {ExitStatus::done, JoinedLines(report.lines), {}};
  }
  const ObservedLoad load = ObserveLoad(context.files, name);
  if (load.failure) {
    return {ExitStatus::fileTrouble, {}, programName + LoadFailureLine(context, load) + "\n"};
  }
  std::string out = options.printForm == PrintForm::json
                        ? ConfigJson(load.config)
                        : JoinedLines(KeyLines(load.config, context.encoding));
  return PrintedWith(std::move(out), NoNumberLines(load, ShownPath(context, name)) +
                                         NotLoadedBackLines(load, ShownPath(context, name)));
}

ScriptOutcome DiffSettings(const Options& options, ScriptContext& context) {
  const std::string oldName = options.operands.size() >= 1 ? options.operands[0] : backupFileName;
  const std::string newName = options.operands.size() >= 2 ? options.operands[1] : configFileName;
  std::string err;
  std::string noNumbers;
  SystemConfig configs[2];
  int index = 0;
  for (const std::string& name : {oldName, newName}) {
    const ObservedLoad load = ObserveLoad(context.files, name);
    if (load.failure) err += programName + LoadFailureLine(context, load) + "\n";
    noNumbers += NoNumberLines(load, ShownPath(context, name));
    configs[index++] = load.config;
  }
  if (!err.empty()) return {ExitStatus::diffTrouble, {}, err};
  const std::vector<std::string> lines =
      DiffLines(configs[0], configs[1], options.withStamp, context.encoding);
  return PrintedWith(JoinedLines(lines), noNumbers,
                     lines.empty() ? ExitStatus::done : ExitStatus::differ);
}

// Every key of the key space; with -f, only those the file has in use (its record fields, the
// counts among them, and the entries its counts hold), such as a completion offers.
ScriptOutcome ListKeys(const Options& options, ScriptContext& context) {
  ScriptOutcome outcome;
  const auto list = [&outcome](const ConfigKey& key) { outcome.out += KeyName(key) + "\n"; };
  if (options.file.empty()) {
    ForEachKey(list);
    return outcome;
  }
  const ObservedLoad load = ObserveLoad(context.files, options.file);
  if (load.failure) {
    return {ExitStatus::fileTrouble, {}, programName + LoadFailureLine(context, load) + "\n"};
  }
  ForEachKeyInUse(load.config, list);
  return outcome;
}

}  // namespace vantorel
