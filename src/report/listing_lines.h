// The listing's receiver of what the walk finds (findings/findings.h): the
// ProgramLine of every program file, the MemberLine of every program member
// of an archive (each on a new page when the page is full), and the drive's
// volume label for its DriveSummary. A failed write is fatal.
#pragma once
#include "findings/findings.h"

void TakeIntoListing(Finding& finding);
inline constexpr FindingReceiver kListingReceiver = {.kinds = KindBit(FindingKind::kProgramFile) |
                                                              KindBit(FindingKind::kArchiveMember) |
                                                              KindBit(FindingKind::kVolumeLabel),
                                                     .take = TakeIntoListing};

// Name part, extension, size, date, time, attribute letters and the
// directory: the ProgramLine of a kProgramFile finding's entry.
void WriteProgramLine(const FoundEntry& entry);
// The same columns for the member, then "> " and the archive's full name.
void WriteMemberLine(const FoundEntry& member, const FoundArchive& archive);
