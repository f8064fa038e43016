#pragma once
// The refusals of one command, collected into its outcome: each line for standard error, and
// the status of the gravest.

#include <cstddef>
#include <string>

#include "script/exit_status.h"
#include "script/script_context.h"

namespace vantorel {

inline constexpr const char* programName = "vantorel-config: ";

// Collects the refusals of one command: each line for standard error, and the status of the
// gravest (the lowest non-zero one: a file's trouble before a bad request before a missing
// entry).
class Refusals {
 public:
  // `changed`: the file as messages name it, where the command would change it.
  explicit Refusals(const std::string& changed = {})
      : suffix_(changed.empty() ? "\n" : "; " + changed + " is unchanged\n") {}

  void Add(ExitStatus status, const std::string& message) {
    err_ += programName + message + suffix_;
    ++count_;
    if (status_ == ExitStatus::done || status < status_) status_ = status;
  }
  // A line of its own after the refusals, which changes no status.
  void Note(const std::string& line) { err_ += line; }
  bool Any() const { return status_ != ExitStatus::done; }
  std::size_t Count() const { return count_; }
  ScriptOutcome Outcome() const { return {status_, {}, err_}; }

 private:
  std::string suffix_;
  std::string err_;
  ExitStatus status_ = ExitStatus::done;
  std::size_t count_ = 0;
};

}  // namespace vantorel
