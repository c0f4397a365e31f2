// The listing and its CSV companion are written in whole lines: a write
// that fails, or stops short, leaves the file at the end of its last whole
// line, so a run that ends there (or a later one appending to it) never
// leaves half a line. The page layout and the CSV writer write through it;
// the run driver and the output prompt start it when they open a file.
#pragma once
#include <cstddef>

#include "state/run_state.h"

// Starts counting at the file's end: 0 for a file created or emptied, its
// length for one opened to be added to (a pipe or a device counts from 0
// and is never cut).
void StartWholeLines(int file, WrittenLength* written);
// Writes n bytes (any number of lines and parts of lines). False when the
// write failed: the file is then cut back to the end of its last whole line
// and errorNumber still holds the write's own failure.
bool WriteWholeLines(int file, WrittenLength* written, const char* text, size_t n);
