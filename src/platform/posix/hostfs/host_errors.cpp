// Host errno values as DOS error numbers, and the posix side's errorNumber.
#include "platform/posix/hostfs/host_errors.h"

#include <cerrno>
#include <cstring>

#include "platform/dos.h"

int errorNumber;

namespace {

// The host error behind each DOS number the host gave, the latest one.
int hostErrorOf[kDosErrFileExists + 1];

// The latest read fault and the DOS number it came with: it stands while
// errorNumber is that number.
std::string readFault;
int readFaultNumber;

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

void SetFaultFromHost(int hostError) { SetFaultFromHost(hostError, DosErrorFromHost(hostError)); }

void SetFaultFromHost(int hostError, int dosNumber) {
  errorNumber = dosNumber;
  if (hostError != 0 && hostError != ENOENT && hostError != ENOTDIR) {
    readFault = std::strerror(hostError);
    readFaultNumber = errorNumber;
  }
}

void SetErrorFromHost(int hostError) { SetErrorFromHost(hostError, DosErrorFromHost(hostError)); }

void SetErrorFromHost(int hostError, int dosNumber) {
  SetFaultFromHost(hostError, dosNumber);
  if (dosNumber >= 0 && dosNumber <= kDosErrFileExists) hostErrorOf[dosNumber] = hostError;
}

void SetReadFault(int dosNumber, const std::string& words) {
  errorNumber = dosNumber;
  readFault = words;
  readFaultNumber = dosNumber;
}

void ForgetReadFault() { readFault.clear(); }

const char* DosReadFault() {
  return !readFault.empty() && readFaultNumber == errorNumber ? readFault.c_str() : nullptr;
}

const char* DosHostErrorText(int number) {
  if (number < 0 || number > kDosErrFileExists || hostErrorOf[number] == 0) return nullptr;
  return std::strerror(hostErrorOf[number]);
}
