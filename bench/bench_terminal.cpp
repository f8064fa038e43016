// What the terminal form writes to the terminal for a scripted session, against the characters
// the session displays. The session runs in a child on a pseudo-terminal of 80x25; the parent
// counts every byte read from the master side.

#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>

#include "console/screen.h"
#include "console/tty_terminal.h"

namespace {

using vantorel::Screen;

constexpr const char* promptText = "Input change or <enter> to leave unchanged ? ";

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
    shown += line.size() + std::string_view(promptText).size();
  }
  terminal.Show(screen);
  return shown;
}

// Menus: a cleared screen filled with new text each time.
std::size_t FillingSession(vantorel::Terminal& terminal, int pages) {
  Screen screen;
  std::size_t shown = 0;
  for (int page = 0; page < pages; ++page) {
    screen.ClearScreen();
    for (int row = 1; row <= 20; ++row) {
      std::string line = " [" + std::to_string(row) + "] menu entry of page " +
                         std::to_string(page) +
                         std::string(40, static_cast<char>('a' + (row + page) % 26));
      screen.PrintText(line);
      screen.EndLine();
      shown += line.size();
    }
    terminal.Show(screen);
  }
  return shown;
}

struct Measure {
  std::size_t bytes = 0;
  std::size_t characters = 0;
};

// Runs `session` in the terminal form on a fresh pseudo-terminal; the bytes it wrote there.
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
    std::setlocale(LC_CTYPE, "C.UTF-8");
    std::size_t characters = 0;
    if (auto terminal = vantorel::OpenTtyTerminal()) {
      characters = session(*terminal);
      terminal->Finish(Screen{}, false);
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
  state.counters["characters"] = static_cast<double>(measure.characters);
  state.counters["bytes_per_character"] =
      measure.characters == 0 ? 0.0 : static_cast<double>(measure.bytes) / measure.characters;
}

void BM_ScrollingSession(benchmark::State& state) {
  Measure measure;
  for (auto _ : state) measure = RunOnPty([](auto& t) { return ScrollingSession(t, 200); });
  Report(state, measure);
}
BENCHMARK(BM_ScrollingSession)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FillingSession(benchmark::State& state) {
  Measure measure;
  for (auto _ : state) measure = RunOnPty([](auto& t) { return FillingSession(t, 50); });
  Report(state, measure);
}
BENCHMARK(BM_FillingSession)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
