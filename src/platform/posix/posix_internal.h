// What the parts of the Linux platform layer ask of each other. Not for the
// program's logic.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// drive_map_load.cpp: reads the drive map (--drives, else TALVIKON_DRIVES);
// on a malformed map writes a one-line message to stderr and exits with
// status 2 (before the screen opens).
void PosixLoadDriveMap();
// drive_map_load.cpp: for a well-formed map, one line per entry that gives
// no drive (a directory that is missing or is no directory nor image, an
// image an earlier entry names), naming the entry; each line starts with
// source, where the map came from. Written before the screen opens, and
// again after it closes.
std::vector<std::string> DriveMapWarnings(const std::string& text,
                                          const char* source = "TALVIKON_DRIVES");
// imagefs/diskette_series.cpp: the command line's diskette images make A: and B:
// image drives; a warning line for each that is not an image.
void PosixStartDisketteSeries();
// terminal/terminal.cpp: ends the program with a one-line message on stderr and
// status 2 when standard input or output is not a terminal.
void PosixRequireTerminal();
// drive_backend.cpp: closes every file the program still has open (at exit and on
// SIGINT, SIGTERM and SIGHUP), keeping what was written.
void PosixCloseAllFiles();
// terminal/terminal.cpp: gives the terminal back (endwin, clear and home, cursor
// shape); safe to call more than once and when the screen never opened.
void PosixRestoreTerminal();
// clock.cpp: a coarse monotonic clock in milliseconds, for pacing the
// drawing and for checks that need not be made at every call.
int64_t PosixMonotonicMillis();
// terminal/console.cpp: console text written while the screen is open is kept and
// shown after the terminal is restored.
void PosixFlushConsole();
// terminal/console.cpp: standard input, output and error that were closed when the
// program started are held by /dev/null, so no file it opens takes their
// numbers; text written to a standard output that was closed is a failed
// write.
void PosixGuardStandardStreams();
// terminal/console.cpp: writes out and closes standard output; the exit status to
// end with: after a write that failed, the status of a failure (a one-line
// message on standard error), or the end by SIGPIPE when its reader left.
int PosixCheckStandardOutput(int status);
// terminal/console.cpp: a warning already written to stderr before the screen
// opened, written there once more after the terminal is given back (when
// stderr is the terminal, whose screen wiped it).
void PosixRepeatAfterScreen(const std::string& line);
// process.cpp: acts on SIGINT, SIGQUIT, SIGTERM or SIGHUP received since the
// last call (closes files, gives the terminal back, ends the program by the
// signal). Called at every present, while waiting for a key, and wherever a
// write or a wait is interrupted.
void PosixActOnSignals();
