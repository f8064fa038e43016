// The entry point: arguments, the terminal, one run, the exit status.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string_view>

#include "config/file_system.h"
#include "console/console.h"
#include "console/open_terminal.h"
#include "control/dialogue.h"
#include "control/menus.h"
#include "control/startup.h"

namespace {

using vantorel::ExitStatus;

constexpr const char* usageText =
    "Usage: vantorel-config [--help | --version]\n"
    "Reviews and changes the configuration file QKT.CNF in the current directory.\n";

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
  ExitStatus status = ExitStatus::operatorBreak;
  try {
    status = vantorel::RunProgram(dialogue);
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
  return static_cast<int>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::fputs(usageText, stdout);
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::printf("Vantorel System Configuration Utility %s\n", vantorel::versionText);
      return 0;
    }
    std::fprintf(stderr, "vantorel-config: unknown argument '%s'\n%s", argv[1], usageText);
    return static_cast<int>(ExitStatus::usage);
  }
  return Run();
}
