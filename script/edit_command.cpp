#include "script/edit_command.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "config/config_keys.h"
#include "script/change_base.h"
#include "script/command_save.h"
#include "script/edit_form.h"
#include "script/escaped_text.h"
#include "script/key_lines.h"
#include "script/script_changes.h"
#include "storage/path_name.h"

namespace vantorel {

namespace {

constexpr int formNameAttempts = 1000;
constexpr unsigned formBits = 0600;  // the form shows every setting: only its owner reads it

// The lines that tell of a refused form stand at its top, each marked so, and are no part of
// what the operator typed: a form read back is read without them.
constexpr std::string_view refusalMark = "# ! ";
constexpr const char* refusalHeading =
    "# ! Nothing was saved: the lines below were refused. Mend them (or remove their lines) and\n"
    "# ! leave the editor again; these marked lines are passed over.\n";
constexpr std::size_t refusalHeadingLines = 2;

constexpr const char* formHeader =
    "# The settings of QKT.CNF, one KEY=VALUE line each, for vantorel-config --edit. Change a\n"
    "# value after its \"=\"; a line removed leaves its setting as it is. A count tells how many\n"
    "# entries of its list are in use: raise it and add the entry's lines to add one; lower it to\n"
    "# drop the last ones, whose lines are then passed over (a value changed in one is refused).\n"
    "# Texts stand as --print=keys writes them; lines that begin with \"#\" are passed over. "
    "Leave\n"
    "# the editor to save; leave the form as it is, or empty it, to save nothing.\n";

// The form of `config`: its header, then each setting under the words the screens show with
// it, each entry of a list under its name and number with the words of its fields.
std::string FormText(const Base& base, const TextEncoding& encoding) {
  const SystemConfig& config = *base.config;
  std::string form = formHeader;
  for (const ConfigKey& key : base.changedBySave) {
    form += "# " + KeyName(key) +
            ": QKT.CNF holds it otherwise than a save writes it (--check tells how); the save\n"
            "# writes the value below.\n";
  }
  WalkKeysInUse(config, [&](const ConfigKey& key) {
    const ConfigField& field = *key.field;
    if (field.kind == FieldKind::stamp) {
      form += "\n# The stamp of the last save: " + KeyLine(config, key, encoding) + "\n";
      return;
    }
    if (key.list == nullptr) {
      form += "\n# " + ScreenPhrase(field) + "\n" + KeyLine(config, key, encoding) + "\n";
      return;
    }
    if (&field == &key.list->entryFields.front()) {
      form += "\n# " + std::string(key.list->entryName) + " #" + std::to_string(key.entry) + ":";
      const char* separator = " ";
      for (const ConfigField& entryField : key.list->entryFields) {
        form += separator + ScreenPhrase(entryField);
        separator = "; ";
      }
      form += "\n";
    }
    form += KeyLine(config, key, encoding) + "\n";
  });
  return form;
}

// `text` without the refusal lines at its top.
std::string_view WithoutRefusals(std::string_view text) {
  while (text.starts_with(refusalMark)) {
    const std::size_t end = text.find('\n');
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return text;
}

// The form on disk: where it is and how messages and the editor name it.
struct Form {
  FileSystem* files = nullptr;
  std::string name;  // in its file system
  std::string path;  // for the editor and the messages
  // Whose file the form is: the operator's, or whoever a file system that gives every file one
  // owner (sshfs, as the remote user) made it belong to when this run made it.
  unsigned owner = 0;
};

// Why the refusals could not be written into the form.
struct NotRewritten {
  bool replaced = false;  // another file stands under its name now
  int error = 0;          // otherwise the system's error number
};

// Writes `text` over the content of the form that was `read`, only that file (never one put
// under its name since); nothing where it is done.
std::optional<NotRewritten> WriteForm(const Form& form, const FileStatus& read,
                                      const std::string& text) {
  try {
    const std::unique_ptr<OutputFile> out = form.files->OpenForWriting(form.name);
    const std::optional<FileStatus> now = out->Status();
    if (!now || now->device != read.device || now->inode != read.inode) {
      return NotRewritten{true, 0};
    }
    out->Write(text);
    out->Truncate(text.size());
    out->Close();
    return std::nullopt;
  } catch (const FileError& error) {
    // A link put under the name is not followed (ELOOP), and nothing but a regular file opened.
    if (error.error == ELOOP || error.error == EISDIR || error.error == EPERM) {
      return NotRewritten{true, 0};
    }
    return NotRewritten{false, error.error};
  }
}

// Where a form could not be made, and why: the system's error number, or EEXIST where every
// name was taken.
struct FormRefusal {
  std::string directory;  // as shown
  int error = 0;
};

// The form made under the first free name of the first place that takes it, holding `text`, or
// nothing with every place's refusal in `refusals`: a place that fails in any way (refused, gone,
// full, every name taken) gives way to the next, as for the rescue copy.
std::optional<Form> MakeForm(const std::vector<PrivatePlace>& places, const std::string& shownHere,
                             const std::string& text, std::vector<FormRefusal>& refusals) {
  for (std::size_t i = 0; i < places.size(); ++i) {
    const PrivatePlace& place = places[i];
    int error = EEXIST;
    for (int number = 0; number < formNameAttempts; ++number) {
      const std::string name = EditFormName(number);
      Opened<OutputFile> out = place.files->CreateExclusive(name, formBits);
      if (out.error == EEXIST) continue;  // taken
      error = out.error;
      if (!out.file) break;
      const std::optional<FileStatus> made = out.file->Status();
      const unsigned owner = made ? made->owner : static_cast<unsigned>(::geteuid());
      try {
        out.file->Write(text);
        out.file->Close();
      } catch (const FileError& failed) {
        error = failed.error;
        out.file.reset();
        (void)place.files->Remove(name);
        break;
      }
      const std::string path = place.directory == "." ? name : JoinedPath(place.directory, name);
      return Form{place.files, name, path, owner};
    }
    refusals.push_back({i == 0 ? shownHere : EscapedText(place.directory), error});
  }
  return std::nullopt;
}

// The line that tells why no form could be made: each place with its reason.
std::string NoFormReason(const std::vector<FormRefusal>& refusals) {
  std::string reason = "no form can be made for the editor:";
  for (std::size_t i = 0; i < refusals.size(); ++i) {
    const FormRefusal& refusal = refusals[i];
    reason += (i == 0 ? " " : "; ") + refusal.directory + ": " +
              (refusal.error == EEXIST ? EditFormName(0) + " to " +
                                             EditFormName(formNameAttempts - 1) + " are all taken"
                                       : std::string(std::strerror(refusal.error)));
  }
  return reason;
}

// The changes of the form without the lines of the entries that a lowered count leaves out of
// use: the reading takes the count and passes them over where they hold what the form showed.
// One that changes its entry is refused, for what was typed there would be lost unsaid.
std::vector<Change> WithoutDroppedEntries(const SystemConfig& base, std::vector<Change> changes,
                                          Refusals& refusals) {
  SystemConfig counted = base;
  for (const Change& change : changes) {
    if (change.key.field->kind == FieldKind::count) NumberAt(counted, change.key) = change.number;
  }
  std::vector<Change> kept;
  for (Change& change : changes) {
    const ConfigKey& key = change.key;
    if (key.list == nullptr || InUse(counted, key) || !InUse(base, key)) {
      kept.push_back(std::move(change));
      continue;
    }
    const bool same = HoldsNumber(*key.field) ? NumberOf(base, key) == change.number
                                              : TextOf(base, key) == change.text;
    if (same) continue;
    const std::string count(CountField(*key.list).name);
    refusals.Add(ExitStatus::badRequest, change.where + KeyName(key) + ": changed, but " + count +
                                             " " + ShortestNumberText(CountOf(counted, *key.list)) +
                                             " drops this entry; raise " + count +
                                             " or put the value back");
  }
  return kept;
}

// The name of a signal as messages give it: "SIGINT".
std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// The refusal lines of `err` as the form shows them at its top.
std::string RefusalLines(const std::string& err) {
  std::string lines = refusalHeading;
  for (std::size_t start = 0; start < err.size();) {
    std::size_t end = err.find('\n', start);
    if (end == std::string::npos) end = err.size();
    std::string_view line = std::string_view(err).substr(start, end - start);
    start = end + 1;
    if (line.starts_with(programName)) line.remove_prefix(std::strlen(programName));
    lines += std::string(refusalMark) + std::string(line) + "\n";
  }
  return lines;
}

}  // namespace

std::string EditFormName(int number) {
  return number == 0 ? "QKTCNF.EDT" : "QKTCNF" + std::to_string(number) + ".EDT";
}

ScriptOutcome EditSettings(const Options& options, ScriptContext& context, const EditHooks& hooks) {
  const std::string shownFile = ShownPath(context, configFileName);
  Refusals refusals(shownFile);
  // The lock is held from the load to the end of the edit, as a dialogue holds it.
  DirectoryLock lock(context.files, configFileName);
  const std::optional<std::vector<std::string>> formsLeft =
      TakeLock(options, context, lock, refusals);
  if (!formsLeft) return refusals.Outcome();
  // Forms that ended edits left with changes in them, named before this edit begins, as an
  // editor names the swap file of an earlier session (those left as written are gone now).
  for (const std::string& name : *formsLeft) {
    if (hooks.tell) {
      hooks.tell(programName + std::string("an earlier edit was left in ") +
                 ShownPath(context, name) + "; load it with --load, or remove it\n");
    }
  }
  // Every setting stands in the form, so none is changed unnamed.
  std::vector<ConfigKey> every;
  ForEachKey([&every](const ConfigKey& key) { every.push_back(key); });
  const std::optional<Base> base = LoadBase(options, context, lock, refusals, every);
  if (!base) return refusals.Outcome();

  const std::string original = ClosedForm(FormText(*base, context.encoding));
  std::vector<PrivatePlace> places{{&context.files, "."}};
  places.insert(places.end(), hooks.spares.begin(), hooks.spares.end());
  std::vector<FormRefusal> formRefusals;
  const std::string shownHere =
      context.shownDirectory.empty() ? "." : EscapedText(context.shownDirectory);
  const std::optional<Form> form = MakeForm(places, shownHere, original, formRefusals);
  if (!form) {
    refusals.Add(ExitStatus::fileTrouble, NoFormReason(formRefusals));
    return refusals.Outcome();
  }
  // A form in a spare place is held while this edit runs, so that no run that clears ended edits
  // there takes the form for one; here the directory's lock keeps them away. (A form held open
  // twice cannot be written on every file system: FAT through FUSE refuses the editor's write.)
  const std::unique_ptr<LockableFile> held =
      form->files == &context.files ? nullptr : HoldForm(*form->files, form->name);
  const std::string shownForm =
      form->files == &context.files ? ShownPath(context, form->name) : EscapedText(form->path);
  const std::string unchanged = "; " + shownFile + " is unchanged";
  const auto removeForm = [&](const FormRead& read) {
    RemoveOwnForm(*form->files, form->name, form->owner, read.status);
  };
  // The form where it holds what the operator typed, named by the message; removed where it
  // holds nothing typed; and where it is no longer the operator's own file, left as it is.
  const auto keptForm = [&](const FormRead& read) -> std::string {
    if (read.text && *read.text != original) return "; the edited form is kept in " + shownForm;
    if (read.text) removeForm(read);
    if (read.text || read.gone) return {};
    return "; the edited form, left where it is, " + read.refusal;
  };
  const auto ended = [&](int signal, bool raise, const FormRead& read) {
    const std::string line = std::string(programName) + "the edit was interrupted (" +
                             SignalName(signal) + ")" + unchanged + keptForm(read) + "\n";
    return ScriptOutcome{EndedBySignal(signal), {}, line, false, raise ? signal : 0};
  };

  for (;;) {
    const EditorEnd end = hooks.runEditor(form->path);
    const FormRead read = ReadOwnForm(*form->files, form->name, form->owner);
    if (end.endSignal != 0) return ended(end.endSignal, true, read);
    if (end.signal == SIGINT || end.signal == SIGQUIT) return ended(end.signal, false, read);
    if (!end.started || end.signal != 0 || end.status != 0) {
      const std::string how = !end.started ? "could not be started"
                              : end.signal != 0
                                  ? "was ended by " + SignalName(end.signal)
                                  : "exited with status " + std::to_string(end.status);
      return {ExitStatus::failureReported,
              {},
              programName + std::string("the editor ") + how + "; nothing was saved" + unchanged +
                  keptForm(read) + "\n"};
    }
    // Refused without a line of it shown: what it became may be anybody's file.
    if (!read.text) {
      return {ExitStatus::failureReported,
              {},
              programName + shownForm + ": the edited form " + read.refusal +
                  "; nothing was saved" + unchanged + "\n"};
    }
    const std::string& text = *read.text;
    if (text == original) {
      removeForm(read);
      return {ExitStatus::done,
              {},
              programName + std::string("the form was left as it was; nothing was saved\n")};
    }
    // Read twice: once to count the refusals, then with the lines numbered as the form shows
    // them once the refusals stand at its top.
    const std::string_view typed = WithoutRefusals(text);
    const auto readTyped = [&](std::size_t linesBefore, Refusals& found) {
      std::vector<Change> changes;
      ReadChangeLines(typed, shownForm, context.encoding, changes, found, linesBefore);
      if (found.Any()) return std::optional<SystemConfig>();
      changes = WithoutDroppedEntries(*base->config, std::move(changes), found);
      return found.Any() ? std::nullopt : ChangedRecord(*base->config, changes, found);
    };
    Refusals counted;
    std::optional<SystemConfig> next = readTyped(0, counted);
    // A form emptied, or put back to what the file holds, changes nothing.
    if (next && !base->missing &&
        DiffLines(*base->config, *next, false, context.encoding).empty()) {
      removeForm(read);
      return {ExitStatus::done,
              {},
              programName + std::string("the form holds no change; nothing was saved\n")};
    }
    if (next) {
      ScriptOutcome outcome = SaveAndReport(options, context, *base, std::move(*next), refusals);
      if (outcome.status == ExitStatus::done || outcome.saved) {
        removeForm(read);
      } else {
        outcome.err += programName + std::string("the edited form is kept in ") + shownForm + "\n";
      }
      return outcome;
    }
    Refusals found;
    readTyped(refusalHeadingLines + counted.Count(), found);
    // A refused form ends as a bad request does, whatever was refused in it.
    const ScriptOutcome refused{ExitStatus::badRequest, {}, found.Outcome().err};
    const std::string reopened = RefusalLines(refused.err) + std::string(typed);
    const std::optional<NotRewritten> notWritten = WriteForm(*form, *read.status, reopened);
    if (notWritten || !hooks.inputIsTerminal) {
      std::string kept = "; the edited form is kept in " + shownForm;
      if (notWritten && notWritten->replaced) {
        kept = "; another file was put under the name of the edited form " + shownForm +
               " meanwhile, and is left as it is";
      } else if (notWritten) {
        kept += std::string(" (the refusals could not be added to it: ") +
                std::strerror(notWritten->error) + ")";
      }
      return {refused.status,
              {},
              refused.err + programName + "nothing was saved" + unchanged + kept + "\n"};
    }
    hooks.tell(refused.err);
    const EditAnswer answer = hooks.askAgain();
    if (answer.endSignal != 0) {
      const bool typedBreak =
          !answer.sentByProcess && (answer.endSignal == SIGINT || answer.endSignal == SIGQUIT);
      FormRead asked;
      asked.text = reopened;
      return ended(answer.endSignal, !typedBreak, asked);
    }
    if (!answer.again) {
      return {refused.status,
              {},
              programName + std::string("nothing was saved") + unchanged +
                  "; the edited form is kept in " + shownForm + "\n"};
    }
  }
}

}  // namespace vantorel
