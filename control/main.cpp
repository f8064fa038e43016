// The entry point: arguments, the directory, the terminal, one run or report, the exit status.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "console/console.h"
#include "console/open_terminal.h"
#include "control/edit_session.h"
#include "control/menus.h"
#include "control/options.h"
#include "control/rescue.h"
#include "control/signals_held.h"
#include "control/startup.h"
#include "editors/dialogue.h"
#include "script/check_backup.h"
#include "script/check_config.h"
#include "script/escaped_text.h"
#include "script/link_refusal.h"
#include "script/print_config.h"
#include "script/run_lock.h"
#include "script/script.h"
#include "storage/file_system.h"

namespace {

using vantorel::ExitStatus;

vantorel::Date Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

void IgnoreSignal(int signo) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(signo, &ignore, nullptr);
}

// SIGPIPE is ignored for the whole run: a transcript whose reader has gone fails as a write,
// and the run, its save and its rescue go on.
void IgnoreBrokenPipes() {
  IgnoreSignal(SIGPIPE);
}

// SIGXFSZ is ignored by every command: a write beyond the file size limit (ulimit -f) then fails
// as a full disk does, and is reported, instead of ending the program in the middle of a save
// with the terminal as the dialogue set it and the run's changes lost.
void IgnoreFileSizeLimitSignal() {
  IgnoreSignal(SIGXFSZ);
}

// The working directory as the rescue line names it.
std::string WorkingDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Changes the run ends without saving go to a rescue copy, told of on standard error.
void KeepUnsavedChanges(const vantorel::Dialogue& dialogue, const vantorel::SystemConfig& loaded) {
  // The ends a user may ask for stay blocked while the rescue copy is written, so that a second
  // signal does not cut it short; they take their course once it is complete.
  const vantorel::SignalsHeld held(vantorel::SignalSet({SIGHUP, SIGINT, SIGQUIT, SIGTERM}),
                                   vantorel::HeldSignals::delivered);
  if (!vantorel::HasUnsavedChanges(loaded, dialogue.config, dialogue.files)) return;
  const std::string here = WorkingDirectory();
  const vantorel::RescueCopy copy = vantorel::RescueChanges(dialogue, here, std::getenv("TMPDIR"));
  std::fputs(vantorel::RescueMessage(copy, here).c_str(), stderr);
}

int Run(const vantorel::Options& options) {
  IgnoreBrokenPipes();
  auto terminal = vantorel::OpenTerminal();
  vantorel::Console console(*terminal);
  vantorel::PosixFileSystem files;
  vantorel::Dialogue dialogue{console, files, Today, {}, {}};
  // Held from the load to the end of the run.
  vantorel::DirectoryLock lock(files, vantorel::configFileName);
  const vantorel::RunEnd end =
      vantorel::RunProgram(dialogue, &lock, vantorel::LockPatience(options));
  using vantorel::EndReason;
  const ExitStatus status = end.status;
  terminal->Finish(console.screen(), end.rowsToKeep);
  if (end.keptOutBy) std::fputs(vantorel::LockRefusalLine(*end.keptOutBy).c_str(), stderr);
  if (end.refusedBy) {
    const std::string line = vantorel::LinkRefusalLine(
        *end.refusedBy, [](std::string_view name) { return vantorel::EscapedText(name); });
    std::fprintf(stderr, "vantorel-config: %s; %s is unchanged\n", line.c_str(),
                 vantorel::configFileName);
  }
  if (end.reason == EndReason::saved) {
    for (const std::string& line : vantorel::SaveFileNotes(end.saved)) {
      std::fprintf(stderr, "vantorel-config: %s\n", line.c_str());
    }
  } else if (dialogue.loaded && vantorel::ChangedSinceLoaded(files, *dialogue.loaded)) {
    std::fprintf(stderr,
                 "vantorel-config: '%s' was changed by someone else since it was loaded; this "
                 "run did not save over it\n",
                 vantorel::configFileName);
  }
  if (end.reason == EndReason::inputEnded) {
    std::fputs("vantorel-config: the input ended; nothing was saved\n", stderr);
  }
  if (end.reason == EndReason::breakInInput) {
    std::fputs("vantorel-config: the input held a break (code 3); nothing was saved\n", stderr);
  }
  // Ctrl+C is the operator's own end without saving; every other way out keeps the changes.
  if (end.reason != EndReason::saved && end.reason != EndReason::operatorBreak &&
      end.reason != EndReason::breakInInput) {
    KeepUnsavedChanges(dialogue, end.atStart);
  }
  if (end.reason == EndReason::signal) {
    std::signal(end.signal, SIG_DFL);
    std::raise(end.signal);
    return 128 + end.signal;
  }
  return vantorel::ExitCode(status);
}

// True when everything written to `out` has reached it.
bool Flushed(std::FILE* out) {
  return std::fflush(out) == 0 && !std::ferror(out);
}

// Each line with a line end; false when the output cannot be written.
bool WriteLines(const std::vector<std::string>& lines, std::FILE* out) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  return Flushed(out);
}

int Written(bool written, int status) {
  if (written) return status;
  std::fprintf(stderr, "vantorel-config: the output cannot be written: %s\n", std::strerror(errno));
  return vantorel::ExitCode(ExitStatus::failureReported);
}

int Check() {
  vantorel::PosixFileSystem files;
  const vantorel::CheckReport report = vantorel::CheckConfigAndBackup(files);
  return Written(WriteLines(report.lines, stdout), vantorel::ExitCode(report.status));
}

// The standard input to its end, for --load -; no more than a little past the most a file of
// changes may hold. Nothing, with `error` set, when it cannot be read (such as a closed one).
std::optional<std::string> ReadStandardInput(int& error) {
  // A regular file that holds more from where it stands is refused from its size, unread.
  struct stat status {};
  if (::fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    const off_t at = ::lseek(STDIN_FILENO, 0, SEEK_CUR);
    if (at >= 0 && status.st_size > at &&
        static_cast<std::uint64_t>(status.st_size - at) > vantorel::maxRequestBytes) {
      error = EFBIG;
      return std::nullopt;
    }
  }
  // Read into the result itself, which is returned as it stands.
  std::optional<std::string> input(std::in_place);
  char buffer[8192];
  while (input->size() <= vantorel::maxRequestBytes) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0 && errno != EINTR) {
      error = errno;
      input.reset();
      break;
    }
    if (n > 0) input->append(buffer, static_cast<std::size_t>(n));
  }
  return input;
}

// The encoding of the user's locale (its character type alone: numbers keep the file's own
// notation), set up the first time a command converts a text or shows one in a message; a
// command that does neither, such as --get of a number, leaves the locale as the program
// started.
vantorel::TextEncoding UserEncoding() {
  return vantorel::TextEncoding([] {
    std::setlocale(LC_CTYPE, "");
    return vantorel::LocaleEncoding();
  });
}

// A command for scripts: its output is written whole once it is complete, nothing on standard
// output after an error.
int Script(const vantorel::Options& options) {
  // A command that changes settings tells whether it saved even where the reader of its output
  // has gone: the write then fails instead of ending the program.
  const bool changes = vantorel::TraitsOf(options.command).changes;
  if (changes) IgnoreBrokenPipes();
  vantorel::PosixFileSystem files;
  vantorel::ScriptContext context{files,
                                  ".",
                                  Today,
                                  UserEncoding(),
                                  ReadStandardInput,
                                  vantorel::ShownDirectory(options.directories)};
  // --edit: the operator's editor on a form made where a rescue copy would go.
  std::vector<std::unique_ptr<vantorel::PosixFileSystem>> spareFiles;
  vantorel::EditHooks edit;
  if (options.command == vantorel::Command::edit) {
    const std::string command =
        vantorel::EditorCommand(std::getenv("VISUAL"), std::getenv("EDITOR"), std::getenv("PATH"));
    edit.runEditor = [command](const std::string& path) {
      return vantorel::RunEditor(command, path);
    };
    edit.tell = [](const std::string& lines) { std::fputs(lines.c_str(), stderr); };
    edit.askAgain = vantorel::AskEditAgain;
    edit.inputIsTerminal = ::isatty(STDIN_FILENO) == 1;
    for (const std::string& directory : vantorel::SpareDirectories(std::getenv("TMPDIR"))) {
      spareFiles.push_back(std::make_unique<vantorel::PosixFileSystem>(directory));
      edit.spares.push_back({spareFiles.back().get(), directory});
    }
    context.edit = &edit;
  }
  // The file as messages name it (escaped: a directory's name may hold any byte).
  const std::string shownFile = vantorel::ShownPath(context, vantorel::configFileName);
  const vantorel::ScriptOutcome outcome = vantorel::RunScriptCommand(options, context);
  if (outcome.signal != 0) {
    std::fputs(outcome.err.c_str(), stderr);
    std::signal(outcome.signal, SIG_DFL);
    std::raise(outcome.signal);
    return vantorel::ExitCode(outcome.status);
  }
  std::fputs(outcome.err.c_str(), stderr);
  std::fwrite(outcome.out.data(), 1, outcome.out.size(), stdout);
  if (Flushed(stdout)) return vantorel::ExitCode(outcome.status);
  const std::string failed = std::string("the output cannot be written: ") + std::strerror(errno);
  if (outcome.saved) {
    std::fprintf(stderr, "vantorel-config: %s was saved, but %s\n", shownFile.c_str(),
                 failed.c_str());
  } else {
    std::fprintf(stderr, "vantorel-config: %s%s%s\n", failed.c_str(), changes ? "; " : "",
                 changes ? (shownFile + " is unchanged").c_str() : "");
  }
  // --diff tells trouble by 2, as diff(1) does: its 1 means that the files differ.
  if (options.command == vantorel::Command::diff) {
    return vantorel::ExitCode(ExitStatus::diffTrouble);
  }
  return vantorel::ExitCode(ExitStatus::failureReported);
}

}  // namespace

// What the C++ runtime does with an exception that nothing catches: its own handler names the
// exception's type through a demangler of some 40 KB, which this program would carry for a case
// that never comes (every run catches what it throws). It ends the program as that one does.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  static constexpr char message[] = "vantorel-config: an exception was not caught\n";
  (void)!::write(STDERR_FILENO, message, sizeof message - 1);
  std::abort();
}
}  // namespace __gnu_cxx

int main(int argc, char** argv) {
  IgnoreFileSizeLimitSignal();
  const vantorel::Options options = vantorel::ParseOptions({argv + 1, argv + argc});
  if (!options.error.empty()) {
    std::fprintf(stderr, "vantorel-config: %s\n%s", options.error.c_str(), vantorel::usageHint);
    return vantorel::ExitCode(ExitStatus::usage);
  }
  if (options.command == vantorel::Command::help) {
    std::fputs(vantorel::usageText, stdout);
    return Written(Flushed(stdout), 0);
  }
  if (options.command == vantorel::Command::version) {
    std::printf("Vantorel System Configuration Utility %s\n", vantorel::versionText);
    return Written(Flushed(stdout), 0);
  }
  for (const std::string& directory : options.directories) {
    if (::chdir(directory.c_str()) != 0) {
      std::fprintf(stderr, "vantorel-config: cannot enter the directory '%s': %s\n%s",
                   vantorel::EscapedText(directory).c_str(), std::strerror(errno),
                   vantorel::usageHint);
      return vantorel::ExitCode(ExitStatus::usage);
    }
  }
  switch (options.command) {
    case vantorel::Command::check:
      return Check();
    default:
      if (vantorel::TraitsOf(options.command).forScripts) return Script(options);
      return Run(options);
  }
}
