// The entry point: arguments, the directory, the terminal, one run or report, the exit status.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "config/file_system.h"
#include "console/console.h"
#include "console/open_terminal.h"
#include "control/check_config.h"
#include "control/escaped_text.h"
#include "control/menus.h"
#include "control/options.h"
#include "control/print_config.h"
#include "control/run_lock.h"
#include "control/startup.h"
#include "editors/dialogue.h"

namespace {

using vantorel::ExitStatus;

vantorel::Date Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900};
}

int Run() {
  auto terminal = vantorel::OpenTerminal();
  vantorel::Console console(*terminal);
  vantorel::PosixFileSystem files;
  vantorel::Dialogue dialogue{console, files, Today, {}, {}, false, 0};
  vantorel::DirectoryLock lock;  // held from the load to the end of the run
  ExitStatus status = ExitStatus::operatorBreak;
  try {
    status = vantorel::RunProgram(dialogue, &lock);
  } catch (const vantorel::OperatorBreak&) {
    status = ExitStatus::operatorBreak;
  } catch (const vantorel::InputEnded&) {
    terminal->Finish(console.screen(), false);
    std::fputs("vantorel-config: the input ended; nothing was saved\n", stderr);
    return static_cast<int>(ExitStatus::operatorBreak);
  } catch (const vantorel::TerminationSignal& signal) {
    terminal->Finish(console.screen(), false);
    std::signal(signal.signal, SIG_DFL);
    std::raise(signal.signal);
    return 128 + signal.signal;
  }
  terminal->Finish(console.screen(), status == ExitStatus::failureReported);
  if (status == ExitStatus::saved && dialogue.saved.backupNameBlocked) {
    std::fprintf(stderr, "vantorel-config: no backup was kept: '%s' is not a regular file\n",
                 vantorel::backupFileName);
  }
  return static_cast<int>(status);
}

// Each line with a line end; false when the output cannot be written.
bool WriteLines(const std::vector<std::string>& lines, std::FILE* out) {
  for (const std::string& line : lines) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
  }
  return std::fflush(out) == 0 && !std::ferror(out);
}

int Written(bool written, int status) {
  if (written) return status;
  std::fprintf(stderr, "vantorel-config: the output cannot be written: %s\n", std::strerror(errno));
  return static_cast<int>(ExitStatus::failureReported);
}

int Check() {
  vantorel::PosixFileSystem files;
  const vantorel::CheckReport report = vantorel::CheckConfig(files);
  return Written(WriteLines(report.lines, stdout), static_cast<int>(report.status));
}

int Print() {
  vantorel::PosixFileSystem files;
  const vantorel::PrintReport report = vantorel::PrintConfig(files);
  if (!report.error.empty()) std::fprintf(stderr, "vantorel-config: %s\n", report.error.c_str());
  return Written(WriteLines(report.lines, stdout), report.status);
}

}  // namespace

int main(int argc, char** argv) {
  const vantorel::Options options = vantorel::ParseOptions({argv + 1, argv + argc});
  if (!options.error.empty()) {
    std::fprintf(stderr, "vantorel-config: %s\n%s", options.error.c_str(), vantorel::usageText);
    return static_cast<int>(ExitStatus::usage);
  }
  if (options.command == vantorel::Command::help) {
    std::fputs(vantorel::usageText, stdout);
    return 0;
  }
  if (options.command == vantorel::Command::version) {
    std::printf("Vantorel System Configuration Utility %s\n", vantorel::versionText);
    return 0;
  }
  for (const std::string& directory : options.directories) {
    if (::chdir(directory.c_str()) != 0) {
      std::fprintf(stderr, "vantorel-config: cannot enter the directory '%s': %s\n",
                   vantorel::EscapedText(directory).c_str(), std::strerror(errno));
      return static_cast<int>(ExitStatus::usage);
    }
  }
  switch (options.command) {
    case vantorel::Command::check:
      return Check();
    case vantorel::Command::print:
      return Print();
    default:
      return Run();
  }
}
