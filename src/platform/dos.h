// DOS services as the program sees them: version, drive queries, directory
// search, clock, country, keyboard without echo, files, console and exit.
// The logic calls only these; src/platform/posix maps them onto Linux and
// src/platform/sim onto the simulated PC that the tests drive.
#pragma once
#include <cstddef>
#include <cstdint>

// Last DOS error number, set by every call below that fails (the C runtime's
// errno of a DOS program). 18 is "no more files" at the end of a search.
extern int errorNumber;

// DOS error numbers the platform reports.
constexpr int kDosErrFileNotFound = 2;
constexpr int kDosErrPathNotFound = 3;
constexpr int kDosErrTooManyOpen = 4;
constexpr int kDosErrAccessDenied = 5;
constexpr int kDosErrInvalidHandle = 6;
constexpr int kDosErrInvalidDrive = 15;
constexpr int kDosErrNoMoreFiles = 18;
constexpr int kDosErrGeneralFailure = 31;
constexpr int kDosErrSharingViolation = 32;
constexpr int kDosErrDiskFull = 39;
constexpr int kDosErrFileExists = 80;

// The host's own words for the latest failure that gave this DOS error
// number ("No space left on device"), or nullptr when the host gave none.
// The fatal error report adds them to its DOS texts.
const char* DosHostErrorText(int number);

// Why the latest Find First, Find Next, open or read that failed could not
// read what is there, in the host's own words ("Permission denied",
// "Input/output error", or a disk image reader's: "QCOW image: the library
// crashed on this container (signal 9)"); nullptr when that failure found
// nothing to read: the end of a search, a name that is gone, or a device,
// fifo or socket, which is never read as a file. Valid until the next call.
const char* DosReadFault();

// Prepares the host services before anything else runs. On Linux this reads
// TALVIKON_DRIVES and ends the program with status 2 when it is malformed.
void PlatformStart();

struct DosVersion {
  uint8_t major;  // AL of function 30h
  uint8_t minor;  // AH
};
DosVersion DosGetVersion();

// IOCTL 4408h: true when the call succeeds (carry clear); *al 0 = removable.
bool DosIoctlRemovable(int drive, uint8_t* al);
// IOCTL 4409h: true on success; bit 12 of *dx set = redirected (remote).
bool DosIoctlRemote(int drive, uint16_t* dx);

// Get Disk Free Space (36h). Cluster counts are kept in full 32 bits so that
// large host disks show their real size.
struct DiskFreeSpace {
  uint16_t sectorsPerCluster;  // AX; 0xFFFF for an invalid drive
  uint32_t freeClusters;       // BX
  uint16_t bytesPerSector;     // CX
  uint32_t totalClusters;      // DX
};
constexpr uint16_t kInvalidDrive = 0xFFFF;
DiskFreeSpace DosGetDiskFreeSpace(int drive);  // 0 = current drive, 1 = A:

// Directory entry attributes.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

// The find record that Find First fills and Find Next advances. It is a plain
// value: a copy put aside and back later resumes the search where it stood.
struct FindRecord {
  // Search state (DOS's reserved area); only the platform reads it.
  uint32_t searchSlot;
  uint32_t searchGeneration;
  uint32_t position;
  uint8_t searchMask;
  char searchPattern[11];  // blank-padded 8 + 3, with '?' for wildcards
  // The entry found.
  uint8_t attribute;
  uint16_t time;  // DosTime
  uint16_t date;  // DosDate
  uint64_t size;  // in full: host files can exceed 4 GiB
  char name[13];  // NAME.EXT, upper case, terminated
};
// Find First Matching File (4Eh): false when nothing matches or the path is
// bad (errorNumber 2, 3 or 18).
bool DosFindFirst(const char* pattern, uint8_t attributeMask, FindRecord* record);
// Find Next Matching File (4Fh): false at the end (errorNumber 18).
bool DosFindNext(FindRecord* record);

// Get System Date (2Ah) and Get System Time (2Ch), local calendar and clock.
struct DosDateParts {
  int year;  // full year, 1980-2099 on DOS
  int month;
  int day;
};
struct DosTimeParts {
  int hours;
  int minutes;
  int seconds;
  int hundredths;
};
DosDateParts DosGetDate();
DosTimeParts DosGetTime();

// Get Country Information (38h, AL = 0): the country code of BX.
uint16_t DosGetCountryCode();

// Get Interrupt Vector (35h): the segment of the vector.
uint16_t DosGetInterruptVectorSegment(uint8_t interrupt);

// Character Input Without Echo (08h): AL; a key without a character gives 0
// and then its scan code on the next call.
uint8_t DosReadKeyNoEcho();

// Files. Modes "wb", "ab" and "rb". Results: a handle >= 0, or -1 with
// errorNumber set. A file opened to be written is the program's alone while
// it is open (DOS's deny-all sharing): a file another program holds that way
// is refused with error 32 before anything of it is changed.
int DosOpenFile(const char* name, const char* mode);
// Writes all n bytes; n, or -1 with errorNumber set from the failure itself.
long DosWriteFile(int handle, const void* data, size_t n);
// Reads up to n bytes; the count read (0 at the end), or -1.
long DosReadFile(int handle, void* data, size_t n);
// Reads until n bytes are read, the file ends or a read fails, which
// *failed (when given) tells apart: Read File may give fewer than asked for
// before the end. The count read. For whatever reads a file whole: the
// archive readers, hashing.
inline size_t DosReadFull(int handle, void* data, size_t n, bool* failed = nullptr) {
  uint8_t* into = static_cast<uint8_t*>(data);
  size_t done = 0;
  if (failed) *failed = false;
  while (done < n) {
    long count = DosReadFile(handle, into + done, n - done);
    if (count < 0 && failed) *failed = true;
    if (count <= 0) break;
    done += static_cast<size_t>(count);
  }
  return done;
}
// Moves the position forward from where it stands; false on failure.
bool DosSeekForward(int handle, uint64_t distance);
// Moves the position to offset bytes from the start (42h, AL = 0); false on
// failure. A position past the end reads 0 bytes.
bool DosSeekFromStart(int handle, uint64_t offset);
// Moves the position to the end (42h, AL = 2, distance 0) and gives it in
// *position, the file's size; false on failure.
bool DosSeekToEnd(int handle, uint64_t* position);
// 0, or -1 with errorNumber set (a close that fails to write out data).
int DosCloseFile(int handle);
// Cuts a file being written to length bytes (42h to length, then 40h with
// CX = 0); what it holds beyond them, written or still waiting, is gone,
// and the next write goes to its new end. A device or a pipe cannot be cut
// and keeps what it took: true. False with errorNumber set on failure.
bool DosSetFileLength(int handle, uint64_t length);
// Delete File (41h): false with errorNumber set when it cannot.
bool DosDeleteFile(const char* name);

// Standard output. Writing BEL (7) sounds the bell at the next flush.
void DosConsoleWrite(const char* text);
void DosFlushOutput();
// Ends the program: open files are closed, the screen is given back.
[[noreturn]] void DosExit(int status);
// What the program does last: writeOut is called once, when the program
// ends by DosExit or by a signal acted on at a safe point (never in a signal
// handler), before the files are closed, so that lines the program holds
// reach its files. A later call replaces it; nullptr removes it.
void DosAtEnd(void (*writeOut)());
