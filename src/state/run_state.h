// The program-wide records every subsystem works on: the operator's answers,
// the counters, the listing being written, the drive table and the walk's
// paths. Given their initial values once at start (ResetRunState, called by
// start-up and by the tests) and kept until exit; see each field for who
// changes it. The bottom of the program's logic: it includes nothing of it.
#pragma once
#include <cstddef>
#include <cstdint>

// Directory paths in DOS form. The host's trees are deeper than DOS's 69
// characters, so the walk's buffers are large enough for any host path.
constexpr int kPathCapacity = 4096;
constexpr int kLineCapacity = 80;  // a line of the screen: 79 characters

struct RunOptions {
  char drive[3];            // "" (all local hard disks) or "C:"
  char displayMode[2];      // A, P, D or N
  char explodeArchives[2];  // Y or N
  char machineId[31];
  char outputName[59];
};

// What to do with a listing (or CSV file) that already holds something.
enum class ExistingFile : uint8_t { kRefuse, kOverwrite, kAppend };

// The columns the CSV companion adds to the listing's (report/csv_listing.h):
// none, the content digests (--hash), or those and the known product
// (--known).
enum class CsvExtras : uint8_t { kNone, kDigests, kProducts };

// What the command line asks of the runs (control/command_answers.cpp): the
// answers the prompts offer, or that a run without the screen takes as they
// stand (drive "" or "C:", display mode, explode, machine id, listing name),
// what to do with existing files, the CSV companion's name and columns and
// the known-software source.
struct RunRequest {
  RunOptions answers;
  ExistingFile existing;
  // --output: the listing's host path as given, "" for none. The output
  // field offers it in answers.outputName, in the field's form when the
  // path does not fit the field; an offer left as it stands means this path.
  char outputPath[kPathCapacity];
  char csvName[kPathCapacity];  // "" for none; a host path
  CsvExtras csvExtras;
  char knownSource[kPathCapacity];  // --known: a host path, "" for none
};

// Eighteen signed 32-bit counters, always in this order.
struct AuditCounters {
  int32_t directories;
  int32_t files;
  int32_t com;
  int32_t exe;
  int32_t bat;
  int32_t pif;
  int32_t acc;
  int32_t app;
  int32_t zip;
  int32_t arc;
  int32_t pak;
  int32_t archiveCom;
  int32_t archiveExe;
  int32_t archiveBat;
  int32_t archivePif;
  int32_t archiveOthers;
  int32_t archiveAcc;
  int32_t archiveApp;
};
constexpr int32_t AuditCounters::*kCounterFields[] = {
    &AuditCounters::directories,   &AuditCounters::files,      &AuditCounters::com,
    &AuditCounters::exe,           &AuditCounters::bat,        &AuditCounters::pif,
    &AuditCounters::acc,           &AuditCounters::app,        &AuditCounters::zip,
    &AuditCounters::arc,           &AuditCounters::pak,        &AuditCounters::archiveCom,
    &AuditCounters::archiveExe,    &AuditCounters::archiveBat, &AuditCounters::archivePif,
    &AuditCounters::archiveOthers, &AuditCounters::archiveAcc, &AuditCounters::archiveApp,
};
static_assert(sizeof kCounterFields / sizeof kCounterFields[0] == 18);
static_assert(sizeof(AuditCounters) == 18 * sizeof(int32_t));

// A file written in whole lines (report/whole_lines.h): how far the host
// has taken it, so that a failed write cuts it back to the end of its last
// whole line, and the lines that wait to go out together in one write.
constexpr size_t kPendingCapacity = 64 * 1024;
struct WholeLines {
  uint64_t length;       // where the file ends after every byte handed to the host so far
  uint64_t wholeLength;  // where its last whole line ends
  bool cuttable;         // a file with an end; false for a pipe, which keeps what it took
  bool failed;           // a write failed: nothing more is written
  bool writing;          // a write is under way (an end of the program meets it so)
  size_t pendingLength;  // bytes waiting in pending
  char pending[kPendingCapacity];
};

struct ListingReport {
  int file;           // DOS handle of the open listing, -1 for none
  int16_t lineCount;  // lines counted on the current page
  int16_t pageNumber;
  // The name it was opened by, for messages: the DOS name typed at the
  // prompt, or the host path the command line gave.
  char name[kPathCapacity];
  WholeLines written;
};

// The CSV companion of the listing (report/csv_listing.h), open beside the
// listing when the run asked for one. Every write of it is checked.
struct CsvCompanion {
  int file;  // DOS handle, -1 for none
  char name[kPathCapacity];
  char auditedAt[32];  // the run's start, as every row of the run gives it
  WholeLines written;
  bool headerDue;  // opened empty (or emptied): the header row comes first
  CsvExtras extras;
};

struct DriveInfo {
  int16_t present;  // 0 or -1
  int16_t removable;
  int16_t remote;
  uint16_t sectorsPerCluster;
  uint32_t freeClusters;
  uint16_t bytesPerSector;
  uint32_t totalClusters;
};

// Where the scan's reports go (dialogue/scan_display.cpp): the ScanWindow
// and StatusLine of the screen, or the progress line of a run without it.
enum class ScanDisplay : uint8_t { kScreen, kProgressLine };

constexpr uint8_t attrNormal = 7;
constexpr uint8_t attrStatus = 0x70;
constexpr uint8_t attrWindow = 2;

extern RunOptions runOptions;
extern RunRequest runRequest;
extern AuditCounters runTotals;
// The drive scan's: runTotals as a drive's walk began, and what the walk
// counted on that drive alone, which its DriveSummary shows.
extern AuditCounters driveBaseline;
extern AuditCounters driveCounts;
extern int16_t diskNumber;
extern ListingReport listingReport;
extern CsvCompanion csvCompanion;
extern DriveInfo driveTable[26];
extern int16_t dosMajor;
extern int16_t dosMinor;
extern char bannerLines[3][81];
extern char scanPath[kPathCapacity];
extern char dirPath[kPathCapacity];
// The label of the drive being scanned, for its DriveSummary: preset by the
// drive scan, set from the walk's finding by the listing.
extern char volumeLabel[12];
extern ScanDisplay scanDisplay;
// Parts of disks named as unreadable since the program started
// (scan/unreadable_parts.h); any makes the exit status 1.
extern int unreadableParts;

// Gives every record its initial value (program start; tests between cases).
void ResetRunState();
