// The progress line of a run without the screen: the running counts of the
// StatusLine and the directory being walked, on one line of standard error
// rewritten in place at most ten times a second, cut to the terminal's width
// and cleared at the end. Nothing at all when standard error is not a
// terminal. Fed by the scan display (dialogue/scan_display.cpp); each report
// is also where a run without the screen acts on SIGINT, SIGTERM and SIGHUP.
#pragma once

void ProgressStart();
void ProgressDirectory(const char* path);
void ProgressCounts();  // after every file; draws when the last drawing is old enough
void ProgressEnd();
