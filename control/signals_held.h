#pragma once
// Signals held back (blocked) for as long as a scope runs.

#include <signal.h>

#include <ctime>
#include <initializer_list>

namespace vantorel {

// What becomes of a held signal that arrived meanwhile once the scope ends.
enum class HeldSignals {
  delivered,  // it takes its course as the old mask returns
  taken,      // it is taken, unacted on, before the old mask returns
};

// Blocks `set` for its lifetime, then gives back the mask as it was.
class SignalsHeld {
 public:
  SignalsHeld(const sigset_t& set, HeldSignals pending) : set_(set), pending_(pending) {
    sigprocmask(SIG_BLOCK, &set_, &previous_);
  }
  ~SignalsHeld() {
    if (pending_ == HeldSignals::taken) {
      const timespec none{0, 0};
      while (sigtimedwait(&set_, nullptr, &none) > 0) {
      }
    }
    sigprocmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t set_;
  HeldSignals pending_;
  sigset_t previous_;
};

// The set of `signals`.
inline sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : signals) sigaddset(&set, signo);
  return set;
}

}  // namespace vantorel
