#include "control/edit_session.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iterator>
#include <string_view>

#include "control/signals_held.h"

extern char** environ;

namespace vantorel {

namespace {

// The signals this process waits for while the editor or the operator has the terminal.
sigset_t AwaitedSignals(bool child) {
  sigset_t set = SignalSet({SIGINT, SIGQUIT, SIGHUP, SIGTERM});
  if (child) sigaddset(&set, SIGCHLD);
  return set;
}

// The exit status with which a shell tells that its command was ended by a signal, less the
// signal's number.
constexpr int shellSignalBase = 128;

bool IsEnd(int signo) {
  return signo == SIGHUP || signo == SIGTERM;
}

// A signal that another process sent (kill, sigqueue), as its origin tells: the terminal's keys
// and its hang-up come from the kernel.
bool SentByProcess(int code) {
  return code <= 0;
}

// The end of a quoted part of a command line that begins at `at` (a quote, a backquote, "$(" or
// "${"), one past its closing character, or the line's end where it has none.
std::size_t QuotedEnd(std::string_view line, std::size_t at) {
  const char open = line[at];
  if (open == '\'') {
    const std::size_t close = line.find('\'', at + 1);
    return close == std::string_view::npos ? line.size() : close + 1;
  }
  if (open == '"' || open == '`') {
    for (std::size_t i = at + 1; i < line.size(); ++i) {
      if (line[i] == '\\') {
        ++i;
      } else if (line[i] == open) {
        return i + 1;
      }
    }
    return line.size();
  }
  // "$(" or "${": to the bracket that closes it, quotes inside passed over.
  const char close = line[at + 1] == '(' ? ')' : '}';
  int depth = 0;
  for (std::size_t i = at + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\') {
      ++i;
    } else if (c == '\'' || c == '"' || c == '`') {
      i = QuotedEnd(line, i) - 1;
    } else if (c == line[at + 1]) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return i + 1;
    }
  }
  return line.size();
}

// Passes `signo` on to the editor's process group, the first such signal kept as the run's end.
void PassOn(pid_t group, int signo, EditorEnd& end) {
  if (end.endSignal == 0) end.endSignal = signo;
  ::kill(-group, signo);
}

// The terminal that this process has in its foreground (the first of the standard streams that
// is it), which the editor is given while it runs; -1 where there is none.
int ForegroundTerminal() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::isatty(fd) == 1 && ::tcgetpgrp(fd) == ::getpgrp()) return fd;
  }
  return -1;
}

// Makes `group` the terminal's foreground, also from the background (where the system would
// stop this process for it).
void GiveTerminal(int terminal, pid_t group) {
  sigset_t output;
  sigemptyset(&output);
  sigaddset(&output, SIGTTOU);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &output, &previous);
  (void)::tcsetpgrp(terminal, group);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

std::string EditorCommand(const char* visual, const char* editor, const char* path) {
  for (const char* chosen : {visual, editor}) {
    if (chosen != nullptr && *chosen != '\0') return chosen;
  }
  std::string_view directories = path != nullptr ? path : "";
  while (!directories.empty()) {
    const std::size_t colon = directories.find(':');
    const std::string_view directory = directories.substr(0, colon);
    directories = colon == std::string_view::npos ? "" : directories.substr(colon + 1);
    if (!directory.starts_with('/')) continue;  // the form's directory is no place for it
    const std::string candidate = std::string(directory) + "/editor";
    if (::access(candidate.c_str(), X_OK) == 0) return "editor";
  }
  return "vi";
}

std::string EditorScript(std::string_view command) {
  const std::size_t last = command.find_last_not_of(" \t\n");
  const std::string_view line = command.substr(0, last == std::string_view::npos ? 0 : last + 1);
  // The line read as the shell splits it into words and operators, as far as the end of its
  // last command matters: the last word, and where a comment on the last line begins.
  std::string word;
  bool quoted = false;  // the word holds a quoted part
  std::string lastWord;
  bool lastReserved = false;  // the last word stands where a reserved word is one
  bool lastClosesSubshell = false;
  bool commandStart = true;  // the next word begins a command (or is a reserved word)
  int subshells = 0;
  std::size_t comment = std::string_view::npos;
  const auto endWord = [&] {
    if (!word.empty() || quoted) {
      lastWord = word;
      lastReserved = commandStart && !quoted;
      lastClosesSubshell = false;
      // After these a command, or another reserved word, begins.
      constexpr std::string_view before[] = {"if", "then", "else", "elif", "while", "until", "do",
                                             "fi", "done", "esac", "{",    "}",     "!"};
      commandStart =
          lastReserved && std::find(std::begin(before), std::end(before), word) != std::end(before);
    }
    word.clear();
    quoted = false;
  };
  const auto operatorWord = [&](char c, bool closesSubshell) {
    endWord();
    lastWord = std::string(1, c);
    lastReserved = false;
    lastClosesSubshell = closesSubshell;
    commandStart = true;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    const bool expansion =
        c == '$' && i + 1 < line.size() && (line[i + 1] == '(' || line[i + 1] == '{');
    if (c == '\\') {
      quoted = true;
      ++i;
    } else if (c == '\'' || c == '"' || c == '`' || expansion) {
      quoted = quoted || !expansion;
      const std::size_t end = QuotedEnd(line, i);
      word += line.substr(i, end - i);
      i = end - 1;
    } else if (c == ' ' || c == '\t') {
      endWord();
    } else if (c == '\n') {
      endWord();
      commandStart = true;
    } else if (c == '(') {
      operatorWord(c, false);
      ++subshells;
    } else if (c == ')') {
      operatorWord(c, subshells > 0);
      if (subshells > 0) --subshells;
    } else if (c == ';' || c == '&' || c == '|' || c == '<' || c == '>') {
      operatorWord(c, false);
    } else if (c == '#' && word.empty() && !quoted) {
      const std::size_t lineEnd = line.find('\n', i);
      if (lineEnd == std::string_view::npos) {
        comment = i;
        break;
      }
      i = lineEnd - 1;  // the line end ends the comment
    } else {
      word += c;
    }
  }
  endWord();
  const bool compoundEnd = (lastReserved && (lastWord == "fi" || lastWord == "done" ||
                                             lastWord == "esac" || lastWord == "}")) ||
                           (lastWord == ")" && lastClosesSubshell);
  if (compoundEnd) return std::string(line);
  if (comment == std::string_view::npos) return std::string(line) + " \"$@\"";
  std::string_view before = line.substr(0, comment);
  before.remove_suffix(before.size() - (before.find_last_not_of(" \t") + 1));
  return std::string(before) + " \"$@\" " + std::string(line.substr(comment));
}

EditorEnd RunEditor(const std::string& command, const std::string& path) {
  const sigset_t awaited = AwaitedSignals(true);
  // What arrived meanwhile and was not taken is taken before the old mask returns, so that a
  // break meant for the editor does not end this process afterwards.
  const SignalsHeld held(awaited, HeldSignals::taken);
  const int terminal = ForegroundTerminal();
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = AwaitedSignals(true);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // A process group of its own, given the terminal before the shell starts.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (terminal >= 0) posix_spawn_file_actions_addtcsetpgrp_np(&actions, terminal);
  termios modes{};
  const bool modesKept = terminal >= 0 && ::tcgetattr(terminal, &modes) == 0;
  // sh -c 'COMMAND "$@"' COMMAND PATH: the path is an argument, never shell text. The shell,
  // which a signal to the group reaches as well, waits for the editor whatever it takes (the
  // traps are reset in the editor): a break that the editor takes ends neither of them.
  const std::string script = "trap : HUP INT QUIT TERM\n" + EditorScript(command);
  const char* arguments[] = {"sh", "-c", script.c_str(), command.c_str(), path.c_str(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", &actions, &attributes,
                                  const_cast<char* const*>(arguments), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  EditorEnd end;
  if (spawned != 0) {
    end.started = false;
    return end;
  }
  // Where the editor has the terminal, a suspension from its keys stops the editor's group
  // alone: this process then stops too, so that the shell that started it takes the terminal
  // back, and goes on with the editor when it is continued.
  const int stops = terminal >= 0 ? WUNTRACED : 0;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG | stops);
    if (done == child && WIFSTOPPED(status)) {
      GiveTerminal(terminal, ::getpgrp());
      std::raise(SIGTSTP);
      GiveTerminal(terminal, child);
      ::kill(-child, SIGCONT);
      continue;
    }
    if (done == child) {
      if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
      if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
      // The shell tells an editor ended by a signal as 128 and the signal's number.
      if (end.status > shellSignalBase && end.status <= shellSignalBase + SIGRTMAX) {
        end.signal = end.status - shellSignalBase;
        end.status = 0;
      }
      break;
    }
    if (done < 0 && errno != EINTR) {
      end.started = false;
      break;
    }
    siginfo_t info{};
    const int signo = sigwaitinfo(&awaited, &info);
    if (signo <= 0 || signo == SIGCHLD) continue;
    // A break or quit from the terminal's keys reached the editor's group: it is the editor's
    // to take.
    if (IsEnd(signo) || SentByProcess(info.si_code)) PassOn(child, signo, end);
  }
  if (terminal >= 0) {
    GiveTerminal(terminal, ::getpgrp());
    // An editor ended by a signal had no time to give the terminal its modes back.
    if (modesKept && end.signal != 0) (void)::tcsetattr(terminal, TCSADRAIN, &modes);
  }
  return end;
}

EditAnswer AskEditAgain() {
  const sigset_t awaited = AwaitedSignals(false);
  // What arrived meanwhile and was not taken is taken before the old mask returns, so that a
  // break meant for the editor does not end this process afterwards.
  const SignalsHeld held(awaited, HeldSignals::taken);
  const int signals = signalfd(-1, &awaited, SFD_CLOEXEC);
  std::fputs("Edit again? [Y/n] ", stderr);
  std::fflush(stderr);
  EditAnswer answer;
  std::string line;
  for (;;) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(watched, signals >= 0 ? 2 : 1, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (signals >= 0 && (watched[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      if (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        answer.endSignal = static_cast<int>(info.ssi_signo);
        answer.sentByProcess = SentByProcess(info.ssi_code);
        std::fputc('\n', stderr);
        break;
      }
    }
    if (watched[0].revents == 0) continue;
    char c = 0;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the end of the input: no
    if (c != '\n') {
      line += c;
      continue;
    }
    const std::size_t first = line.find_first_not_of(" \t\r");
    const char word =
        first == std::string::npos
            ? 'y'
            : static_cast<char>(std::tolower(static_cast<unsigned char>(line[first])));
    if (word == 'y' || word == 'n') {
      answer.again = word == 'y';
      break;
    }
    std::fputs("Edit again? [Y/n] ", stderr);
    std::fflush(stderr);
    line.clear();
  }
  if (signals >= 0) ::close(signals);
  return answer;
}

}  // namespace vantorel
