// Archive inspection: every ZIP, ARC and PAK file is counted; when the run
// explodes archives, its member headers (never its data) are walked and every
// member is counted by extension and reported (findings/findings.h). The
// formats stand in one table, by which the walk also classifies names.
#pragma once
#include <cstdint>

#include "state/run_state.h"

struct ArchiveBeingRead;  // archive/archive_entry.h

struct ArchiveFormat {
  char extension[4];                // what names one: ZIP, ARC, PAK
  int32_t AuditCounters::*counter;  // zip, arc, pak
  // Walks the member headers of the open archive, in file order.
  void (*listMembers)(ArchiveBeingRead& archive);
};
constexpr int kArchiveFormatCount = 3;
extern const ArchiveFormat kArchiveFormats[kArchiveFormatCount];

// The format whose extension equals extension without regard to case, or
// null.
const ArchiveFormat* ArchiveFormatOf(const char* extension);

// One archive the walk found: counted in files and in its format's counter
// and reported by its full name; when the run explodes archives, opened and
// its members listed by the format's reader, then closed. An archive that
// cannot be opened is named when the platform says why (an unreadable part)
// and is otherwise passed over.
void ListArchiveMembers(const ArchiveFormat& format, const char* path, const char* namePart,
                        const char* extension);
