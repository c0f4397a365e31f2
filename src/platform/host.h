// Host services that a run without the screen and the CSV companion need:
// standard error (a progress line when it is a terminal, reports otherwise),
// a monotonic clock to pace that line, the local time with its zone offset,
// files named by host paths, the host path behind a DOS path and the host's
// form of DOS text. posix answers from Linux, sim from sim::pc.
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

// The local date and time of day, read together, and how far the local zone
// stands ahead of UTC at that moment (east positive: +3600 for CET in winter).
struct HostMoment {
  int year, month, day;
  int hours, minutes, seconds;
  int32_t utcOffsetSeconds;
};
HostMoment HostLocalMoment();

// Files named by host paths, as the command line names the listing and the
// CSV file: the host's path as given (relative ones from the current
// directory), never a DOS path, so no drive letter, no 8.3 name and no DOS
// view of the directories on the way. The existence test of a listing: a
// file that is there, is not a directory and holds at least one byte.
bool HostFileHoldsData(const char* hostPath);
// Opens it for the DOS file services with "wb" or "ab" (created when
// missing) or "rb": a DOS handle, or -1 with errorNumber set and the host's
// reason kept for DosHostErrorText.
int HostFileOpen(const char* hostPath, const char* mode);
// Whether a file of that host path is there at all (of any size), and its
// removal (a file the run made but will not write after all).
bool HostFileExists(const char* hostPath);
bool HostFileDelete(const char* hostPath);

// The most a host path can be: a drive's root of 4,096 bytes, then a host
// name of up to 255 bytes for each of the 2,048 levels a DOS path of 4,096
// characters can have.
constexpr size_t kHostPathCapacity = 4096 + 2048 * 256;

// The host path of the file a DOS path names (C:\UTIL\TOOLS.ZIP), into out;
// for a file inside a disk image, the image as it was named and the DOS path
// in it ("disks/d07.img::\UTIL\X.EXE"); a path ending in a backslash names
// its directory (C:\UTIL\). *hostLength is how many of its first
// bytes are the host's own (the path, or the image's); what follows is the
// program's text and DOS's (CP437). False, with out empty, when it cannot be
// resolved or does not fit.
bool HostPathOfDosPath(const char* dosPath, char* out, size_t size, size_t* hostLength);

// Whether a host path (the CSV file the command line names) and the
// listing's name (a host path too when listingIsHostPath, else a DOS name as
// the file services take it) name one host file: the same file (device and
// inode) where both exist, through a link or another spelling of its path;
// the same resolved path where either is still to be made.
bool HostSameFile(const char* hostPath, const char* listingName, bool listingIsHostPath);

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
