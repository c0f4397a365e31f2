// Host errno values as DOS error numbers, and the posix side's errorNumber.
#include "platform/posix/host_errors.h"

#include <cerrno>

#include "platform/dos.h"

int errorNumber;

int DosErrorFromHost(int hostError) {
  switch (hostError) {
    case ENOENT:
      return kDosErrFileNotFound;
    // A path component that is missing or not a directory.
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosErrTooManyOpen;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kDosErrAccessDenied;
    case EBADF:
      return kDosErrInvalidHandle;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosErrDiskFull;
    case EEXIST:
      return kDosErrFileExists;
    default:
      return kDosErrGeneralFailure;
  }
}

void SetErrorFromHost(int hostError) { errorNumber = DosErrorFromHost(hostError); }
