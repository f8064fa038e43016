#pragma once
// The failure value that every failing step hands on to the one central handler, and the one
// line that tells of it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vantorel {

// The codes that the failure report can show.
enum class FailureCode : int {
  overflow = 6,             // a number too large in magnitude for a Real
  subscriptOutOfRange = 9,  // a count in the file above its list's capacity
  fileError = 51,           // any other file failure the system reports
  fileNotFound = 53,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEnd = 62,  // a field read where the file has ended
  tooManyFiles = 67,
  diskWriteProtected = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
};

// What ends a failing step, with the step's own fixed location number. The failure is its code
// and location, and those alone make two failures the same; it also carries the system's error
// number, where a file operation gave one (it tells in words which of the causes a code stands
// for it was: code 61, a full disk, a quota, the file size limit), and the file it befell, as the
// file system names it (empty where it befell none).
//
// The stages of a save give it as their value (Result below), and SaveConfigFile throws it at its
// end, as the steps of a load throw theirs. It is caught only where a run ends with it, or where
// a failure is an answer and not the end:
//  - a dialogue's load and the dialogue itself, where the run begins and ends, hand it to
//    HandleFailure, the report; a scripted command's save reports it with the command's status;
//  - the scripted commands' load (ObserveLoad) keeps a file that does not load as what it found;
//  - a file that does not load has unsaved changes beside it (rescue) and, in the history of
//    saves, no settings; a number that single precision cannot hold refuses a setting;
//  - the load names its file in the failure and tells its observer where the reading stopped,
//    and the history of saves lets go of its folder: each then throws the failure on.
struct Failure {
  FailureCode code;
  int location;
  int systemError = 0;
  std::string path = {};
  // A save that failed where its first backup was due but could not be made: the system's reason
  // (a directory that refuses it refuses the next save's too).
  int backupError = 0;
  bool operator==(const Failure& other) const {
    return code == other.code && location == other.location;
  }
};

// What a step that may fail gives: its value, or the failure that ended it.
template <typename Value>
class [[nodiscard]] Result {
 public:
  Result(Value value) : held_(std::move(value)) {}
  Result(Failure failure) : held_(std::move(failure)) {}

  bool Failed() const { return std::holds_alternative<Failure>(held_); }
  const Failure& failure() const { return std::get<Failure>(held_); }
  Value& value() { return std::get<Value>(held_); }
  const Value& value() const { return std::get<Value>(held_); }

 private:
  std::variant<Value, Failure> held_;
};

// The failure code of a system error number (errno).
FailureCode FailureCodeFromErrno(int error);

// The failure at `location` of an operation on the file `path` that failed with the system's
// error `error`.
Failure FailureOfErrno(int error, int location, std::string path = {});

// What a failure's code means, in a few words ("disk full").
std::string_view CodeMeaning(FailureCode code);

// What a failure means, in a few words: its code's meaning, or where the system's error tells
// which of the code's causes it was, that one ("file size limit (ulimit -f) reached" for 61).
std::string_view FailureMeaning(const Failure& failure);

// Where in a file a failure stands, both counted from 1.
struct LineAndColumn {
  std::size_t line = 1;
  std::size_t column = 1;
};

// The one line that tells of a failure: "NAME: failure CODE in line# LOCATION: WHAT", with
// ":LINE:COLUMN" after the name where the failure stands at a place in the file. `shownName` is
// the file as the message names it.
std::string FailureText(const Failure& failure, std::string_view shownName, std::string_view what,
                        std::optional<LineAndColumn> place = std::nullopt);

}  // namespace vantorel
