// The display of a scan: what each report of the walk and the archive readers
// (scan/scan_report.h) shows. On the screen, the ScanWindow lines by display
// mode and the running counts on the StatusLine; in a run without the
// screen, the progress line on standard error (dialogue/progress_line.h).
// The run driver chooses one with scanDisplay (control/run_state.h).
#pragma once

// Whether the ScanWindow shows a line for this kind of report in the run's
// display mode (A, P, D or N).
enum class ScanShown { kDirectory, kProgramFile, kOtherFile, kArchive, kMember, kProgramMember };
bool WindowShows(ScanShown what, char displayMode);
