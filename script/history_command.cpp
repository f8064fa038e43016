/*
 * Lists the versions that the history of saves keeps, as aligned text or as JSON, and lets other
 * commands read a version as if it were a file. For the second, the versions named in the options
 * are loaded into memory, and the command then runs on a file system that answers those names from
 * memory and hands other names to the real one. A version that cannot be read stops the command
 * before it starts. The same reading of names decides whether a restore is recorded as a rollback.
 */
#include "script/history_command.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <memory>
#include <string>

#include "config/config_keys.h"
#include "config/field_reader.h"
#include "script/escaped_text.h"
#include "script/script_changes.h"
#include "script/script_text.h"
#include "storage/passing_file_system.h"

namespace vantorel {

namespace {

// The working directory's file system with the versions named on the line as files of those
// names ("@3"), to be read only; every other name is the inner file system's.
class VersionFiles final : public PassingFileSystem {
 public:
  VersionFiles(FileSystem& inner, std::map<std::string, std::string> versions)
      : PassingFileSystem(inner), versions_(std::move(versions)) {}

  Opened<InputFile> OpenForReading(const std::string& name) override {
    if (const std::string* bytes = Named(name)) return {std::make_unique<BytesInputFile>(*bytes)};
    return inner_.OpenForReading(name);
  }
  Opened<InputFile> OpenForReadingNoFollow(const std::string& name) override {
    if (const std::string* bytes = Named(name)) return {std::make_unique<BytesInputFile>(*bytes)};
    return inner_.OpenForReadingNoFollow(name);
  }
  std::unique_ptr<OutputFile> OpenForWriting(const std::string& name) override {
    // A version answers as a file on a read-only file system would; CheckWritable gives the same
    // error as a return value instead of throwing it.
    if (Named(name) != nullptr) throw FileError{EROFS};
    return inner_.OpenForWriting(name);
  }
  std::optional<unsigned> PermissionBits(const std::string& name) override {
    if (Named(name) != nullptr) return 0444;
    return inner_.PermissionBits(name);
  }
  NameStatus Status(const std::string& name) override {
    if (Named(name) != nullptr) {
      // Only the permission bits are set, matching PermissionBits; the other members stay as
      // FileStatus starts them, since no file on disk stands behind the name.
      FileStatus status;
      status.permissionBits = 0444;
      return {status, 0};
    }
    return inner_.Status(name);
  }
  LinkText ReadLink(const std::string& name) override {
    // EINVAL is what readlink gives for a name that is not a symbolic link.
    if (Named(name) != nullptr) return {{}, EINVAL};
    return inner_.ReadLink(name);
  }
  AttributesRead ExtendedAttributes(const std::string& name) override {
    if (Named(name) != nullptr) return {};
    return inner_.ExtendedAttributes(name);
  }
  InodeFlagsRead InodeFlags(const std::string& name) override {
    // ENOTTY is the usual error of an ioctl that a file does not support: a version has no inode
    // flags to read.
    if (Named(name) != nullptr) return {0, ENOTTY};
    return inner_.InodeFlags(name);
  }
  int CheckWritable(const std::string& name) override {
    if (Named(name) != nullptr) return EROFS;
    return inner_.CheckWritable(name);
  }

 private:
  // Null means that the name is no loaded version. The pointer stays good while this object lives,
  // since the map is not changed after construction.
  const std::string* Named(const std::string& name) const {
    const auto found = versions_.find(name);
    return found == versions_.end() ? nullptr : &found->second;
  }

  std::map<std::string, std::string> versions_;
};

// The names of files that the command reads, some of which may name versions.
std::vector<std::string> FilesRead(const Options& options) {
  std::vector<std::string> names;
  if (!options.file.empty()) names.push_back(options.file);
  // The operands and the command's file count only for the commands listed here. A command that
  // starts to read versions through either must be added, or its "@3" is never loaded.
  if (options.command == Command::diff) {
    names.insert(names.end(), options.operands.begin(), options.operands.end());
  }
  if (options.command == Command::restore) names.push_back(options.commandFile);
  return names;
}

std::string LocalTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // The question mark stays where the time cannot be broken down into a date. The usual text takes
  // 19 characters, and even a year of ten digits fits the buffer.
  char text[32] = "?";
  if (::localtime_r(&time, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  }
  return text;
}

// For the JSON list, in UTC so that the output does not depend on the time zone of the machine: 0
// gives 1970-01-01T00:00:00Z.
std::string UniversalTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[32] = "?";
  if (::gmtime_r(&time, &parts) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
  }
  return text;
}

// A key that FindKey does not know counts as text, so its value is quoted in JSON.
bool IsNumberKey(const std::string& key) {
  const KeyLookup lookup = FindKey(key);
  return lookup.key && HoldsNumber(*lookup.key->field);
}

// The result is ASCII only, as EscapedText leaves it, so its size in bytes is also its width on
// the terminal, which the column padding relies on. A login of root with a sudo user alice gives
// "root (sudo alice)".
std::string OperatorShown(const Version& version) {
  if (!version.who) return "-";
  std::string shown = EscapedText(version.who->login);
  if (!version.who->sudoUser.empty()) shown += " (sudo " + EscapedText(version.who->sudoUser) + ")";
  return shown;
}

std::string HowShown(const Version& version) {
  std::string how(KindName(version.how));
  if (version.how == VersionKind::rollback) how += " to @" + std::to_string(version.rollbackTo);
  return how;
}

// The keys changed, the first few by name.
std::string ChangesInShort(const Version& version, bool oldest) {
  // With five changes, three keys are named and "and 2 more" follows.
  constexpr std::size_t named = 3;
  const std::vector<SettingChange>& changes = version.changes;
  if (changes.empty()) {
    // A found version without changes is the file's first state only where it is also the oldest;
    // later in the history it means just that no setting differs.
    const bool first = oldest && version.how == VersionKind::found;
    return first ? "the file as it was found" : "no setting changed";
  }
  std::string text;
  for (std::size_t i = 0; i < changes.size() && i < named; ++i) {
    text += (i == 0 ? "" : ", ") + EscapedText(changes[i].key);
  }
  if (changes.size() > named) text += " and " + std::to_string(changes.size() - named) + " more";
  return text;
}

// No value means that the key was not in use on that side of the change, which differs from an
// empty text.
std::string ValueShown(const std::string& key, const std::optional<std::string>& value,
                       const TextEncoding& encoding) {
  if (!value) return "(not in use)";
  return IsNumberKey(key) ? EscapedText(*value) : KeysText(*value, encoding);
}

std::string ValueJson(const std::string& key, const std::optional<std::string>& value) {
  if (!value) return "null";
  // A number is put in without quotes and unchanged, so its recorded text must already be a number
  // in JSON's syntax.
  return IsNumberKey(key) ? *value : JsonText(*value);
}

// Text as wide as the column or wider comes back whole; nothing is cut.
std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string HistoryJson(const std::vector<Version>& versions) {
  const auto text = [](const std::string& value) {
    return value.empty() ? std::string("null") : JsonText(value);
  };
  std::string json = "{\n  \"format\": \"vantorel-config-history\",\n  \"versions\": [";
  for (std::size_t i = 0; i < versions.size(); ++i) {
    const Version& version = versions[i];
    // The comma goes before each version but the first, because JSON allows none after the last.
    json += i == 0 ? "\n" : ",\n";
    json += "    {\"number\": " + std::to_string(version.number) + ", \"time\": \"" +
            UniversalTime(version.time) + "\", \"how\": \"" + std::string(KindName(version.how)) +
            "\"";
    // Written for each version, null where it is no rollback, so that a reader finds the same
    // members in all of them.
    json += ", \"rollbackTo\": " + (version.how == VersionKind::rollback
                                        ? std::to_string(version.rollbackTo)
                                        : std::string("null"));
    // A version without an operator takes a default one, so the three members are still written,
    // and an empty one becomes null.
    const Operator who = version.who.value_or(Operator{});
    json += ", \"operator\": " + text(who.login) + ", \"sudoUser\": " + text(who.sudoUser) +
            ", \"host\": " + text(who.host) +
            ", \"bytes\": " + std::to_string(version.bytes.size()) + ", \"changes\": [";
    for (std::size_t j = 0; j < version.changes.size(); ++j) {
      const SettingChange& change = version.changes[j];
      json += (j == 0 ? "\n      " : ",\n      ");
      json += "{\"key\": " + JsonText(change.key) +
              ", \"old\": " + ValueJson(change.key, change.old) +
              ", \"new\": " + ValueJson(change.key, change.next) + "}";
    }
    // The bracket moves to its own line only after listed changes; without them the array closes
    // at once, as [].
    json += version.changes.empty() ? "]}" : "\n    ]}";
  }
  return json + (versions.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

}  // namespace

ScriptOutcome ListHistory(const Options& options, ScriptContext& context) {
  const HistoryRead read = ReadHistory(context.files);
  if (!read.error.empty()) {
    return {ExitStatus::fileTrouble,
            {},
            programName + EscapedText(read.error) + ": the history cannot be read\n"};
  }
  ScriptOutcome outcome;
  // These notes go to the error stream's text, so that the JSON in the output stays parseable.
  for (const std::string& line : read.passedOver) {
    outcome.err += programName + EscapedText(line) + "; passed over\n";
  }
  // Comes before the test for an empty history: JSON then gives a document with an empty array and
  // no message.
  if (options.printForm == PrintForm::json) {
    outcome.out = HistoryJson(read.versions);
    return outcome;
  }
  if (read.versions.empty()) {
    outcome.err +=
        std::string(programName) + "no versions are kept in " + EscapedText(read.folder) + " yet\n";
    return outcome;
  }
  // Each column as wide as its widest entry, so that every line's changes begin below the
  // others'; "how" at least as wide as the name of every kind, so that a list grows wider only
  // by a rollback's "to @N".
  std::size_t numberWidth = 0;
  std::size_t operatorWidth = 0;
  std::size_t howWidth = 0;
  // A kind missing from this list would still line up, since the next loop measures what is shown,
  // but the column could then change width with the kinds present.
  for (const VersionKind kind :
       {VersionKind::found, VersionKind::dialogue, VersionKind::set, VersionKind::load,
        VersionKind::edit, VersionKind::restore, VersionKind::rollback}) {
    howWidth = std::max(howWidth, KindName(kind).size());
  }
  for (const Version& version : read.versions) {
    numberWidth = std::max(numberWidth, std::to_string(version.number).size());
    operatorWidth = std::max(operatorWidth, OperatorShown(version).size());
    howWidth = std::max(howWidth, HowShown(version).size());
  }
  // By reference, because the oldest version is recognised by its address: the list runs newest
  // first, so it is the last element. A copy would never compare equal.
  for (const Version& version : read.versions) {
    const std::string number = std::to_string(version.number);
    // The numbers are aligned right: where the widest is 12, version 3 gets one space before it.
    // The loop above measured each number, so the subtraction cannot wrap below zero.
    std::string line = std::string(numberWidth - number.size(), ' ') + number + "  " +
                       LocalTime(version.time) + "  " +
                       Padded(OperatorShown(version), operatorWidth) + "  " +
                       Padded(HowShown(version), howWidth) + "  " +
                       ChangesInShort(version, &version == &read.versions.back());
    while (line.ends_with(' ')) line.pop_back();
    outcome.out += line + "\n";
    // The details belong to -v alone; the JSON list carries the changes without it.
    if (!options.verbose) continue;
    if (version.who && !version.who->host.empty()) {
      outcome.out += "    on " + EscapedText(version.who->host) + "\n";
    }
    for (const SettingChange& change : version.changes) {
      outcome.out += "    " + EscapedText(change.key) + ": " +
                     ValueShown(change.key, change.old, context.encoding) + " -> " +
                     ValueShown(change.key, change.next, context.encoding) + "\n";
    }
  }
  return outcome;
}

bool NamesVersion(const Options& options) {
  const std::vector<std::string> names = FilesRead(options);
  return std::any_of(names.begin(), names.end(),
                     [](const std::string& name) { return VersionNamed(name).has_value(); });
}

ScriptOutcome WithVersions(
    const Options& options, ScriptContext& context,
    const std::function<ScriptOutcome(const Options&, ScriptContext&)>& command) {
  std::map<std::string, std::string> versions;
  for (const std::string& name : FilesRead(options)) {
    const std::optional<unsigned long> number = VersionNamed(name);
    // Names that are not versions are left to the real file system, and a version named twice, as
    // in "--diff @3 @3", is read once.
    if (!number || versions.contains(name)) continue;
    VersionRead read = ReadVersion(context.files, *number);
    if (!read.version) {
      const bool changes = options.command == Command::restore;
      // --diff needs its own status here, because its 1 already means that the settings differ; a
      // script would otherwise take an unreadable version for a difference.
      const ExitStatus status =
          options.command == Command::diff ? ExitStatus::diffTrouble : ExitStatus::fileTrouble;
      Refusals refusals(changes ? ShownPath(context, configFileName) : std::string());
      refusals.Add(status, name + ": " + EscapedText(read.error));
      return refusals.Outcome();
    }
    // Kept under the name as it was typed, since the command will open it by that same name.
    versions.emplace(name, std::move(read.version->bytes));
  }
  // This file system and the context below are locals, so the command must be finished with both
  // when it returns.
  VersionFiles files(context.files, std::move(versions));
  // The caller's context with only the file system replaced, its members given in order. A member
  // added to ScriptContext has to be passed on here too.
  ScriptContext withVersions{files,
                             context.directory,
                             context.today,
                             context.encoding,
                             context.readInput,
                             context.shownDirectory,
                             context.edit};
  return command(options, withVersions);
}

VersionOrigin SaveOrigin(const Options& options) {
  switch (options.command) {
    case Command::load:
      return ThisRun(VersionKind::load);
    case Command::edit:
      return ThisRun(VersionKind::edit);
    case Command::restore:
      // Restoring "@3" is recorded as a rollback to 3, while a restore from an ordinary file
      // carries no version number.
      if (const std::optional<unsigned long> number = VersionNamed(options.commandFile)) {
        return ThisRun(VersionKind::rollback, *number);
      }
      return ThisRun(VersionKind::restore);
    // A command without a case of its own is recorded as a set, so a new command that saves needs
    // a case to be told apart in the history.
    default:
      return ThisRun(VersionKind::set);
  }
}

}  // namespace vantorel
