// Host errno values as DOS error numbers, and the posix side's errorNumber.
#include "platform/posix/host_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/dos.h"

int errorNumber;

namespace {

// The host error behind each DOS number the host gave, the latest one.
int hostErrorOf[kDosErrFileExists + 1];

}  // namespace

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
    case EWOULDBLOCK:  // a lock another program holds
      return kDosErrSharingViolation;
    default:
      return kDosErrGeneralFailure;
  }
}

void SetErrorFromHost(int hostError) { SetErrorFromHost(hostError, DosErrorFromHost(hostError)); }

void SetErrorFromHost(int hostError, int dosNumber) {
  errorNumber = dosNumber;
  if (dosNumber >= 0 && dosNumber <= kDosErrFileExists) hostErrorOf[dosNumber] = hostError;
}

const char* DosHostErrorText(int number) {
  if (number < 0 || number > kDosErrFileExists || hostErrorOf[number] == 0) return nullptr;
  return std::strerror(hostErrorOf[number]);
}
