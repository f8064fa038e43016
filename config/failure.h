#pragma once
// The failure value that every failing step hands on to the one central handler.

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

// A failing step throws this with its own fixed location number; HandleFailure is the only
// place that catches it.
struct Failure {
  FailureCode code;
  int location;
  bool operator==(const Failure&) const = default;
};

// The failure code of a system error number (errno).
FailureCode FailureCodeFromErrno(int error);

}  // namespace vantorel
