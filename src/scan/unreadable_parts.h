// Parts of the disks that an audit could not read whole, said as they are:
// a directory, an archive, a disk image or a drive. The walk, the archive
// readers and the drive scan name each one here as they meet it, in one
// line on standard error, the host's tools' way:
//   talvikon: C:\DATA\ (/srv/c/data): Permission denied
// (the DOS path, the host path behind it where the platform knows one, and
// the host's reason). What was read before the failure stays counted and
// listed; the listing itself says nothing of it. A run that named any part
// ends with exit status 1 (control/startup.cpp, control/batch_run.cpp).
#pragma once

// Names the part (a directory path ending in a backslash, an archive's
// full name) with the reason.
void NoteUnreadablePart(const char* dosPath, const char* reason);
// After a find, open or read that failed: names the part when the platform
// says something there could not be read (DosReadFault). True when it did.
bool NoteReadFault(const char* dosPath);
// A drive (1 = A:) the run was to audit and did not, and why.
void NoteDriveNotAudited(int drive, const char* reason);
// The run audited no disk at all; why, when no line before says it.
void NoteNothingAudited(const char* why);
// How many lines were written since the program started (unreadableParts).
int UnreadablePartCount();
