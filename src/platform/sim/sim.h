// The simulated PC that the tests drive. Every answer the DOS, BIOS and
// screen services give comes from sim::pc, and everything the program does
// to the outside (console text, bells, exit, listing bytes) lands there.
// Linked only into tests.
#pragma once
#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "identify/known_table.h"
#include "platform/bios.h"
#include "platform/dos.h"

namespace sim {

// A directory entry of a simulated drive. Children keep the order in which
// the test adds them: that is the order DOS returns them in.
struct Node {
  std::string name;  // DOS form, NAME.EXT
  uint8_t attribute = kAttrArchive;
  uint16_t date = 0x0021;  // 1 January 1980
  uint16_t time = 0;
  std::string content;  // file bytes; size is content.size() unless sizeOverride
  int64_t sizeOverride = -1;
  std::list<Node> children;  // for directories
  bool unreadable = false;   // Find First inside fails with errorNumber 5, "Permission denied"
  int openError = 0;         // when set, opening the file fails with it
  // Read faults, as a failing disk gives them, with errorNumber 31 and
  // faultText as the host's words (DosReadFault): a search of this
  // directory fails once it has passed its first searchFaultAfter entries
  // ("." and ".." among them); a read of this file fails from byte
  // readFaultAt on (a read that starts before it gives the bytes up to it).
  int searchFaultAfter = -1;
  int64_t readFaultAt = -1;
  std::string faultText = "Input/output error";

  uint64_t Size() const {
    return sizeOverride >= 0 ? static_cast<uint64_t>(sizeOverride) : content.size();
  }
  // Adds a file or a directory and returns it (pointers stay valid).
  Node& AddFile(const std::string& dosName, const std::string& bytes = "",
                uint8_t attr = kAttrArchive, uint16_t dosDate = 0x0021, uint16_t dosTime = 0);
  Node& AddDirectory(const std::string& dosName, uint8_t attr = kAttrDirectory);
  Node* Find(const std::string& dosName);
};

struct Drive {
  bool exists = false;  // a file system the find calls can search
  // IOCTL answers: ok = carry clear.
  bool removableOk = false;
  uint8_t removableAl = 1;
  bool remoteOk = false;
  uint16_t remoteDx = 0;
  DiskFreeSpace space{kInvalidDrive, 0, 0, 0};
  std::string label;  // empty: none; otherwise the label entry of the root
  Node root;
  // Why the host cannot read the drive (HostDriveProblem), as for a drive
  // map entry whose directory is missing: the letter is a drive all the same.
  std::string problem;
};

// What a test can say about the listing and other written files.
struct WriteFault {
  long failAfterBytes = -1;           // total bytes written (all files) before writes fail
  int errorNumber = kDosErrDiskFull;  // -1: the write stops short without an error
};

struct Emm {
  char deviceName[9] = "";  // "EMMXXXX0" when a manager is installed
  uint8_t statusAh = 0;     // function 40h
  uint8_t frameAh = 0;      // function 41h
  uint8_t versionAh = 0;    // function 46h
  uint8_t version = 0x40;
  uint8_t pagesAh = 0;  // function 42h
  uint16_t totalPages = 0;
  uint16_t freePages = 0;
  std::vector<uint8_t> calls;  // functions called, in order
};

struct Mouse {
  uint16_t resetAx = 0;  // 0xFFFF: driver and mouse installed
  uint16_t buttons = 2;
  uint16_t language = 0;
  uint8_t major = 6, minor = 26, type = 2, irq = 4;
  bool oldDriver = false;  // functions 23h and 24h return the registers unchanged
  std::vector<uint16_t> calls;
};

struct Pc {
  DosVersion version{5, 0};
  uint8_t videoMode = 3;
  std::vector<uint8_t> modesSet;

  std::deque<uint16_t> keys;  // AH << 8 | AL, as INT 16h returns them
  uint8_t pendingScan = 0;    // DOS 08h: the scan code after an AL of 0

  // Clock: hundredths since midnight and the date; every time read advances
  // the clock by clockStep hundredths.
  int32_t clock = 9 * 360000 + 5 * 6000 + 3 * 100;  // 09:05:03.00
  int32_t clockStep = 0;
  DosDateParts date{1991, 1, 7};
  int32_t utcOffsetSeconds = 0;  // the local zone's offset from UTC (HostLocalMoment)

  Drive drives[26];
  int currentDrive = 3;  // drive 0 means this one (C:)
  // Diskettes held ready, as images named on a command line: diskette N is
  // the root of series[N - 1] in the drive; past the last the drive is
  // empty (it does not exist). Empty: the operator changes them by hand.
  std::vector<Node> series;

  uint16_t country = 1;
  uint16_t equipment = 0x4263;
  uint16_t memoryKb = 640;
  uint16_t extendedKb = 3072;
  int processorClass = 3;
  bool hasConfigTable = false;
  uint8_t configTable[10] = {8, 0, 0xFC, 0, 0, 0, 0, 0, 0, 0};
  std::map<uint32_t, uint8_t> memory;  // linear address -> byte
  bool a20 = false;                    // off: addresses past 1 MB wrap to 0
  uint16_t emmVectorSegment = 0;
  Emm emm;
  Mouse mouse;

  WriteFault writeFault;
  // The host's words for the latest find, open or read that failed on a
  // fault (DosReadFault); "" when it found nothing to read.
  std::string readFault;
  // What DosHostErrorText gives for the write fault's number ("" for nullptr).
  std::string hostErrorText;
  long bytesWritten = 0;
  long writeCalls = 0;  // DosWriteFile calls, failed ones too

  // What the program did.
  // The StatusLine texts (row 24 without its trailing blanks) in the order
  // they stood, sampled whenever the program searches a directory, writes
  // a file, reads a key or flushes the screen; a text is added when it
  // differs from the one before.
  std::vector<std::string> statusTexts;
  std::string console;
  int bells = 0;
  int flushes = 0;
  std::vector<std::string> opened;  // names passed to DosOpenFile, in order
  // Paths passed to HostFileOpen, in order. The simulated PC has no host
  // file system apart from its drives: a host path is looked up on them as
  // a DOS path would be.
  std::vector<std::string> hostPathsOpened;
  std::vector<std::string> deleted;    // names DosDeleteFile (or HostFileDelete) removed, in order
  std::vector<std::string> diskettes;  // "A:1" for each DosDisketteInserted, in order
  int openFiles = 0;
  uint64_t farthestRead = 0;  // where the farthest read of any file ended

  // Standard error and the host (platform/host.h).
  std::string errorStream;  // everything written to standard error
  bool errorIsTerminal = false;
  int errorColumns = 80;
  int64_t millis = 0;  // the monotonic clock; each read adds millisStep
  int64_t millisStep = 0;
  std::string hostRoots[26];  // host directory of each drive; "" = no host path

  // The known-software source (platform/known_software.h): opening any name
  // gives a table of knownEntries, in their order, unless knownRefusal is
  // set (then every open is refused with it, as a source that cannot be
  // used, or that cannot be read when knownRefusalUnreadable is set); while
  // knownLookupError is set every lookup fails with it.
  std::vector<KnownEntry> knownEntries;
  std::string knownRefusal;
  bool knownRefusalUnreadable = false;
  std::string knownLookupError;
  // What the last open was given ("" before one).
  std::string knownOpened;
  std::string knownIndexDirectory;
};
extern Pc pc;

// Thrown by DosExit so a test can see the status.
struct ProgramExit {
  int status;
};
// Thrown when the program waits for a key and the test has queued none.
struct OutOfKeys {};

// Resets the simulated PC, the text screen and the command line; the
// program's own run state is the test's to reset (ResetRunState).
void Reset();
// The usual machine: C: a fixed disk, A: and B: removable drives.
void StandardDrives();

// Keys: an ordinary character, a key without a character (scan code), text.
void PressKey(uint8_t al, uint8_t ah = 0);
void PressScan(uint8_t scan);
void Type(const std::string& text);
void PressEnter();
void PressEsc();

// Files on simulated drives by DOS path (C:\DIR\NAME.EXT); relative names
// are in the current directory (the root of the current drive).
Node* FindPath(const std::string& dosPath);
std::string ReadFile(const std::string& dosPath);  // "" when missing

// Adds the StatusLine's text to pc.statusTexts when it changed; the sim's
// services call it.
void NoteStatusLine();

// Screen reading: a whole row as text (80 characters), one cell's attribute.
std::string Row(int row);
uint8_t Attr(int row, int column);

// Key scan codes.
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF2 = 0x3C;
constexpr uint8_t kScanF10 = 0x44;
constexpr uint8_t kScanHome = 0x47;
constexpr uint8_t kScanUp = 0x48;
constexpr uint8_t kScanPgUp = 0x49;
constexpr uint8_t kScanLeft = 0x4B;
constexpr uint8_t kScanRight = 0x4D;
constexpr uint8_t kScanEnd = 0x4F;
constexpr uint8_t kScanDown = 0x50;
constexpr uint8_t kScanPgDn = 0x51;
constexpr uint8_t kScanIns = 0x52;
constexpr uint8_t kScanDel = 0x53;

// Gives the known-software readers the SQLite the tests link.
void GiveLinkedSqlite();

}  // namespace sim
