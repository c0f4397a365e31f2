// Parts of the disks that an audit could not read whole, said as they are:
// a directory, an archive, a disk image or a drive. The walk and the archive
// readers report each one as they meet it (findings/findings.h), the drive
// scan and the run driver name drives here, and each is said in one line on
// standard error, the host's tools' way:
//   talvikon: C:\DATA\ (/srv/c/data): Permission denied
// (the DOS path, the host path behind it where the platform knows one, and
// the host's reason). What was read before the failure stays counted and
// listed; the listing itself says nothing of it. A run that named any part
// ends with exit status 1 (control/startup.cpp, control/batch_run.cpp).
#pragma once
#include "findings/findings.h"

// Names the part (a directory path ending in a backslash, an archive's
// full name) with the reason.
void NoteUnreadablePart(const char* dosPath, const char* reason);
// The receiver: names the part of every kUnreadablePart finding.
void TakeUnreadablePart(Finding& finding);
inline constexpr FindingReceiver kUnreadablePartsReceiver = {
    .kinds = KindBit(FindingKind::kUnreadablePart), .take = TakeUnreadablePart};
// A drive (1 = A:) the run was to audit and did not, and why.
void NoteDriveNotAudited(int drive, const char* reason);
// The run audited no disk at all; why, when no line before says it.
void NoteNothingAudited(const char* why);
// How many lines were written since the program started (unreadableParts).
int UnreadablePartCount();
