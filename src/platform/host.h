// Host services that a run without the screen and the CSV companion need:
// standard error (a progress line when it is a terminal, reports otherwise),
// a monotonic clock to pace that line, the host path behind a DOS path and
// the host's form of DOS text. posix answers from Linux, sim from sim::pc.
#pragma once
#include <cstddef>
#include <cstdint>

// Whether standard error is a terminal, and its width in columns (80 when the
// terminal does not say).
bool ErrorStreamIsTerminal();
int ErrorStreamColumns();
// Writes the bytes to standard error as they stand, unbuffered.
void ErrorStreamWrite(const char* text, size_t length);
void ErrorStreamWrite(const char* text);
// Blanks a line left standing without its line feed (a progress line
// rewritten after carriage returns) and returns to its start; nothing when
// the last text written ended its line.
void ErrorStreamClearLine();

// A report line for standard error that must be seen (a part of a disk that
// could not be read): written at once, after a progress line standing there
// gives way; while the screen is open on the terminal that standard error
// goes to, kept and written once the terminal is given back, however the
// program ends.
void ErrorStreamReport(const char* line);

// Ends the program as SIGINT, SIGTERM or SIGHUP ask, when one has come since
// the last call: files closed with their whole lines, standard error's line
// cleared. A run without the screen calls it between files, where the screen
// run acts on them at every drawing.
void ActOnPendingSignals();

// Milliseconds of a clock that never goes back (not the time of day).
int64_t MonotonicMillis();

// The host path of the file a DOS path names (C:\UTIL\TOOLS.ZIP), into out;
// for a file inside a disk image, the image as it was named and the DOS path
// in it ("disks/d07.img::\UTIL\X.EXE"). A path ending in a backslash names
// its directory (C:\UTIL\). False, with out empty, when it cannot be
// resolved or does not fit.
bool HostPathOf(const char* dosPath, char* out, size_t size);

// What stands behind a drive letter (1 = A:), for messages: the directory
// or image the drive map names, the mounted file system's directory, the
// image in a diskette drive ("/srv/pc/c", "disks/d07.img"); false, with out
// empty, when the letter is no drive of this host.
bool HostDriveSource(int drive, char* out, size_t size);
// Why a drive of this host cannot be read, in the host's words ("No such
// file or directory", a disk image's problem); nullptr when it can be read
// or the letter is no drive. Valid until the next call.
const char* HostDriveProblem(int drive);

// DOS text in the host's character set: CP437 bytes from 80h become their
// UTF-8 characters; bytes below 80h stay as they are. Cut at a character
// boundary to fit size; returns the length written.
size_t HostTextOf(const char* dosText, char* out, size_t size);
