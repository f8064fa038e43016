/*
 * Maps the system's error numbers to failure codes and puts failures into words. FailureOfErrno
 * keeps the raw number beside the code it maps to, because FailureMeaning needs it later to tell
 * apart causes that share one code. FailureText builds the report line around wording its caller
 * supplies.
 */
#include "config/failure.h"

#include <cerrno>
#include <utility>

namespace vantorel {

// Several numbers share a code, so the mapping cannot be reversed; a number not listed, 0
// included, gives fileError.
FailureCode FailureCodeFromErrno(int error) {
  switch (error) {
    case ENOENT:
      return FailureCode::fileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:  // a directory where a file is to be read or written
      return FailureCode::pathFileAccessError;
    case EMFILE:
    case ENFILE:
      return FailureCode::tooManyFiles;
    case EROFS:
      return FailureCode::diskWriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // beyond the file size limit: fewer bytes written than asked
      return FailureCode::diskFull;
    case EIO:
      return FailureCode::deviceIoError;
    default:
      return FailureCode::fileError;
  }
}

Failure FailureOfErrno(int error, int location, std::string path) {
  return {FailureCodeFromErrno(error), location, error, std::move(path)};
}

std::string_view CodeMeaning(FailureCode code) {
  switch (code) {
    case FailureCode::overflow:
      return "arithmetic overflow";
    case FailureCode::subscriptOutOfRange:
      return "a count above its list's capacity";
    case FailureCode::fileError:
      return "the system refused the file operation";
    case FailureCode::fileNotFound:
      return "file not found";
    case FailureCode::deviceIoError:
      return "device input/output error";
    case FailureCode::diskFull:
      return "disk full";
    case FailureCode::inputPastEnd:
      return "input past end";
    case FailureCode::tooManyFiles:
      return "too many files open";
    case FailureCode::diskWriteProtected:
      return "disk write-protected";
    case FailureCode::diskNotReady:
      return "disk not ready";
    case FailureCode::diskMediaError:
      return "disk media error";
    case FailureCode::pathFileAccessError:
      return "access refused";
  }
  // Reached only by a value that no case names, so the function returns a text for whatever code
  // it is given.
  return "failure";
}

// The system's number counts only under diskFull; ENOSPC, or no number at all, falls through to
// the code's own "disk full".
std::string_view FailureMeaning(const Failure& failure) {
  if (failure.code == FailureCode::diskFull) {
    if (failure.systemError == EFBIG) return "file size limit (ulimit -f) reached";
    if (failure.systemError == EDQUOT) return "disk quota exceeded";
  }
  return CodeMeaning(failure.code);
}

std::string FailureText(const Failure& failure, std::string_view shownName, std::string_view what,
                        std::optional<LineAndColumn> place) {
  std::string line(shownName);
  if (place) line += ":" + std::to_string(place->line) + ":" + std::to_string(place->column);
  line += ": failure " + std::to_string(static_cast<int>(failure.code)) + " in line# " +
          std::to_string(failure.location) + ": ";
  line += what;
  return line;
}

}  // namespace vantorel
