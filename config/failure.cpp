#include "config/failure.h"

#include <cerrno>

namespace vantorel {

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

Failure FailureOfErrno(int error, int location) {
  return {FailureCodeFromErrno(error), location, error};
}

}  // namespace vantorel
