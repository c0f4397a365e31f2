// The listing and its CSV companion are written in whole lines, several at a
// time: lines wait in the file's buffer and go out in one write when it is
// full, when the writer asks (a new listing page, a wait for the operator,
// the close) and when the program ends, by DosExit or by a signal, so that an
// interrupted run loses none of them. A write that fails, or stops short,
// leaves the file at the end of its last whole line, so a run that ends there
// (or a later one appending to it) never leaves half a line. The page layout
// and the CSV writer write through it; the run driver and the output prompt
// start it when they open a file.
#pragma once
#include <cstddef>

#include "state/run_state.h"

// Starts counting at the file's end: 0 for a file created or emptied, its
// length for one opened to be added to (a pipe or a device counts from 0
// and is never cut). From now on the end of the program writes out the
// file's whole lines, until StopWholeLines.
void StartWholeLines(int file, WholeLines* lines);
// Adds n bytes (any number of lines and parts of lines). False when a write
// that this made failed: the file is then cut back to the end of its last
// whole line, what waited is dropped, and errorNumber still holds the
// write's own failure.
bool WriteWholeLines(int file, WholeLines* lines, const char* text, size_t n);
// Writes out every whole line that waits; false as above. True for a file
// whose write failed before: nothing of it waits.
bool FlushWholeLines(int file, WholeLines* lines);
// The file is closed: the end of the program leaves it alone.
void StopWholeLines(WholeLines* lines);
