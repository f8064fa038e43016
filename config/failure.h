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
// place that catches it. The failure is its code and location; the system's error number, where
// a file operation gave one, only tells in words which of the causes a code stands for it was
// (code 61: a full disk, a quota, the file size limit).
struct Failure {
  FailureCode code;
  int location;
  int systemError = 0;
  bool operator==(const Failure& other) const {
    return code == other.code && location == other.location;
  }
};

// The failure code of a system error number (errno).
FailureCode FailureCodeFromErrno(int error);

// The failure at `location` of a file operation that failed with the system's error `error`.
Failure FailureOfErrno(int error, int location);

}  // namespace vantorel
