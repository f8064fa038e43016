// What the terminal form writes for a scripted scrolling session, against the characters a person
// sees in it (the non-blank characters the session writes). The session runs in a child on a
// pseudo-terminal of 80x25 with the terminal the program itself would open there; the parent
// counts every byte read from the master side.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/open_terminal.h"
#include "console/screen.h"

namespace {

using vantorel::Screen;

constexpr const char* promptText = "Input change or <enter> to leave unchanged ? ";

std::size_t NonBlank(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c != ' '; }));
}

// A review session: field lines and prompts scroll up through rows 1 to 24, one look per key.
std::size_t ScrollingSession(vantorel::Terminal& terminal, int fields) {
  Screen screen;
  std::size_t shown = 0;
  screen.ClearScreen();
  for (int field = 0; field < fields; ++field) {
    std::string line = "Attenuation of entry " + std::to_string(field);
    line.resize(44, ' ');
    line += " 1.25";
    screen.PrintText(line);
    screen.EndLine();
    screen.Write(promptText);
    terminal.Show(screen);
    screen.EndLine();
    screen.EndLine();
    shown += NonBlank(line) + NonBlank(promptText);
  }
  terminal.Show(screen);
  return shown;
}

struct Measure {
  std::size_t bytes = 0;
  std::size_t characters = 0;
};

// Runs `session` on a fresh pseudo-terminal; the bytes it wrote there.
Measure RunOnPty(const std::function<std::size_t(vantorel::Terminal&)>& session) {
  int fromChild[2];
  if (pipe(fromChild) != 0) std::abort();
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) std::abort();
  if (child == 0) {
    close(fromChild[0]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::size_t characters = 0;
    if (auto terminal = vantorel::OpenTerminal()) {
      characters = session(*terminal);
      terminal->Finish(Screen{}, {});
    }
    ssize_t ignored = write(fromChild[1], &characters, sizeof characters);
    (void)ignored;
    _exit(0);
  }
  close(fromChild[1]);
  Measure measure;
  char chunk[65536];
  for (ssize_t count; (count = read(master, chunk, sizeof chunk)) > 0;) {
    measure.bytes += static_cast<std::size_t>(count);
  }
  if (read(fromChild[0], &measure.characters, sizeof measure.characters) <= 0) std::abort();
  close(fromChild[0]);
  close(master);
  waitpid(child, nullptr, 0);
  return measure;
}

void Report(benchmark::State& state, const Measure& measure) {
  state.counters["bytes"] = static_cast<double>(measure.bytes);
  state.counters["nonblank_shown"] = static_cast<double>(measure.characters);
  state.counters["bytes_per_shown"] =
      measure.characters == 0 ? 0.0 : static_cast<double>(measure.bytes) / measure.characters;
}

void BM_ScrollingSession(benchmark::State& state) {
  Measure measure;
  for (auto _ : state) measure = RunOnPty([](auto& t) { return ScrollingSession(t, 200); });
  Report(state, measure);
}
BENCHMARK(BM_ScrollingSession)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
