// Host error numbers (errno) turned into the DOS error numbers that the
// program reports. Used by the drive, directory-search and file services of
// the Linux platform layer.
#pragma once

// The DOS number for a host errno value: 2 missing file, 3 missing directory,
// 4 too many open files, 5 access denied, 6 bad handle, 39 disk full,
// 32 locked by another program, 80 file exists, 31 for anything else.
int DosErrorFromHost(int hostError);

// Sets errorNumber from a host errno value, which DosHostErrorText then
// names for that number.
void SetErrorFromHost(int hostError);
// The same with the DOS number the caller knows better (ENOENT while
// creating a file is a missing directory, 3, not a missing file); a
// hostError of 0 leaves that number without a host reason.
void SetErrorFromHost(int hostError, int dosNumber);
