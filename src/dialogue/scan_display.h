// The scan display's receiver of what the walk finds (findings/findings.h):
// on the screen, the ScanWindow lines by display mode and the running counts
// on the StatusLine after every file; in a run without the screen, the
// progress line on standard error (dialogue/progress_line.h). The run driver
// chooses one with scanDisplay (state/run_state.h).
#pragma once
#include "findings/findings.h"

void TakeIntoScanDisplay(Finding& finding);
inline constexpr FindingReceiver kScanDisplayReceiver = {
    .kinds = KindBit(FindingKind::kDirectory) | KindBit(FindingKind::kProgramFile) |
             KindBit(FindingKind::kOtherFile) | KindBit(FindingKind::kArchive) |
             KindBit(FindingKind::kArchiveMember) | KindBit(FindingKind::kFileDone),
    .take = TakeIntoScanDisplay};

// Whether the ScanWindow shows a line for this kind of finding in the run's
// display mode (A, P, D or N).
enum class ScanShown : uint8_t {
  kDirectory,
  kProgramFile,
  kOtherFile,
  kArchive,
  kMember,
  kProgramMember
};
bool WindowShows(ScanShown what, char displayMode);
