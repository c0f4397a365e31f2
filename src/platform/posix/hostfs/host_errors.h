// Host error numbers (errno) turned into the DOS error numbers that the
// program reports. Used by the drive, directory-search and file services of
// the Linux platform layer.
#pragma once
#include <string>

// The DOS number for a host errno value: 2 missing file, 3 missing directory,
// 4 too many open files, 5 access denied, 6 bad handle, 39 disk full,
// 32 locked by another program, 80 file exists, 31 for anything else.
int DosErrorFromHost(int hostError);

// Sets errorNumber from a host errno value, which DosHostErrorText then
// names for that number. Any errno but ENOENT and ENOTDIR (a name that is
// not there) is also the latest read fault, which DosReadFault gives.
void SetErrorFromHost(int hostError);
// The same with the DOS number the caller knows better (ENOENT while
// creating a file is a missing directory, 3, not a missing file); a
// hostError of 0 leaves that number without a host reason.
void SetErrorFromHost(int hostError, int dosNumber);
// The same without DosHostErrorText's record, which the fatal error report
// keeps for the failures of writes: for searches.
void SetFaultFromHost(int hostError);
void SetFaultFromHost(int hostError, int dosNumber);
// Sets errorNumber and the latest read fault in words of the platform's
// own (a disk image's reader's reason).
void SetReadFault(int dosNumber, const std::string& words);
// The DOS services a read fault is asked after (find, open, read) forget
// the one before at their start.
void ForgetReadFault();
