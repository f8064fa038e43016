#include "control/edit_session.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <string_view>

extern char** environ;

namespace vantorel {

namespace {

// The signals this process waits for while the editor or the operator has the terminal.
sigset_t AwaitedSignals(bool child) {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) sigaddset(&set, signo);
  if (child) sigaddset(&set, SIGCHLD);
  return set;
}

// Blocks `set` for its lifetime; what arrived meanwhile and was not taken is taken before the
// old mask returns, so that a break meant for the editor does not end this process afterwards.
class SignalsHeld {
 public:
  explicit SignalsHeld(const sigset_t& set) : set_(set) {
    sigprocmask(SIG_BLOCK, &set_, &previous_);
  }
  ~SignalsHeld() {
    const timespec none{0, 0};
    while (sigtimedwait(&set_, nullptr, &none) > 0) {
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t set_;
  sigset_t previous_;
};

bool IsEnd(int signo) {
  return signo == SIGHUP || signo == SIGTERM;
}

}  // namespace

std::string EditorCommand(const char* visual, const char* editor) {
  for (const char* chosen : {visual, editor}) {
    // exec: the editor itself is the child, which a hang-up or termination passed on reaches.
    if (chosen != nullptr && *chosen != '\0') return "exec " + std::string(chosen) + " \"$@\"";
  }
  return "if command -v editor >/dev/null 2>&1; then exec editor \"$@\"; else exec vi \"$@\"; fi";
}

EditorEnd RunEditor(const std::string& command, const std::string& path) {
  const sigset_t awaited = AwaitedSignals(true);
  const SignalsHeld held(awaited);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults = AwaitedSignals(true);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // sh -c 'COMMAND "$@"' COMMAND PATH: the path is an argument, never shell text.
  const std::string script = command;
  const char* arguments[] = {"sh", "-c", script.c_str(), "sh", path.c_str(), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, "/bin/sh", nullptr, &attributes,
                                  const_cast<char* const*>(arguments), environ);
  posix_spawnattr_destroy(&attributes);
  EditorEnd end;
  if (spawned != 0) {
    end.started = false;
    return end;
  }
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) {
      if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
      if (WIFEXITED(status)) end.status = WEXITSTATUS(status);
      return end;
    }
    if (done < 0 && errno != EINTR) {
      end.started = false;
      return end;
    }
    const int signo = sigwaitinfo(&awaited, nullptr);
    if (IsEnd(signo)) {
      if (end.endSignal == 0) end.endSignal = signo;
      ::kill(child, signo);
    }
    // A break or quit from the terminal reached the editor too: it is the editor's to take.
  }
}

EditAnswer AskEditAgain() {
  const sigset_t awaited = AwaitedSignals(false);
  const SignalsHeld held(awaited);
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
