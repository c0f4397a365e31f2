/*
 * Holds the steps both kinds of run are built from: checking and opening the output files, timing,
 * scanning and adding up. The checks must come before the opens, because mode "wb" empties a file
 * as it opens it. The scan steps read runOptions and driveTable, so the answers must be taken and
 * the drives surveyed first. The counts they leave in diskNumber and runTotals are what
 * FormatRunTotals turns into text.
 */
#include "control/run_steps.h"

#include <cstdio>
#include <initializer_list>

#include "machine/machine_snapshot.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "scan/drive_scan.h"
#include "scan/tree_walk.h"
#include "scan/unreadable_parts.h"
#include "support/fatal_error.h"
#include "support/text_convert.h"

namespace {

constexpr int32_t kHundredthsPerDay = 8640000;
constexpr char kRefused[] =
    "talvikon: '%s' already exists; --overwrite or --append says what to do with it\n";
// Has no line end, because SayFileFailure adds the host's reason and the line end after it.
constexpr char kFailed[] = "talvikon: Unable to %s %s (error %d: %s)";
constexpr char kNoHardDisk[] = "no drive is a local hard disk";
constexpr char kOtherColumns[] =
    "talvikon: '%s' has other columns than this run writes (see --hash and --known); "
    "nothing was written\n";
constexpr char kLocked[] = "talvikon: %s: locked by another program; nothing was written\n";

// A name as a message line may show it: control characters as '?'.
void ShownName(const char* name, char (&out)[kPathCapacity]) {
  // One byte is kept for the closing NUL, so a longer name is cut to fit.
  size_t n = 0;
  for (; name[n] && n + 1 < sizeof out; ++n) {
    // Compared as unsigned: where char is signed, the bytes of a UTF-8 name would be negative and
    // all turn into '?'.
    unsigned char c = static_cast<unsigned char>(name[n]);
    out[n] = c < 0x20 || c == 0x7F ? '?' : name[n];
  }
  out[n] = '\0';
}

// What failed with a file before the run wrote anything, with the host's
// reason where it gave one.
void SayFileFailure(const char* verb, const char* name) {
  char text[32];
  char shown[kPathCapacity];
  char line[kPathCapacity + 256];
  ShownName(name, shown);
  if (errorNumber == kDosErrSharingViolation) {
    std::snprintf(line, sizeof line, kLocked, shown);
  } else {
    int length = std::snprintf(line, sizeof line, kFailed, verb, shown, errorNumber,
                               ErrorText(errorNumber, text, sizeof text));
    const char* reason = DosHostErrorText(errorNumber);
    // snprintf returns the length the whole text would have had. When that does not fit, line +
    // length would lie outside the buffer and the remaining size would wrap round, so the reason
    // is left off.
    if (length >= 0 && static_cast<size_t>(length) < sizeof line)
      std::snprintf(line + length, sizeof line - length, "%s%s\n", reason ? ": " : "",
                    reason ? reason : "");
  }
  ErrorStreamWrite(line);
}

}  // namespace

bool FileFound(const char* name, bool hostPath) {
  if (!name[0]) return false;
  if (hostPath) return HostFileExists(name);
  FindRecord record;
  return DosFindFirst(name, kAttrHidden | kAttrSystem, &record);
}

void RemoveIfEmpty(const char* name, bool hostPath) {
  // FileFound counts a file of any size, ListingExists one that holds something; only a file that
  // passes the first and not the second is deleted.
  if (!FileFound(name, hostPath) || ListingExists(name, hostPath)) return;
  if (hostPath)
    HostFileDelete(name);
  else
    DosDeleteFile(name);
}

void CheckExistingFile(const char* name, bool hostPath, ExistingFile existing) {
  if (!name[0] || existing != ExistingFile::kRefuse || !ListingExists(name, hostPath)) return;
  char shown[kPathCapacity];
  char line[kPathCapacity + 128];
  ShownName(name, shown);
  std::snprintf(line, sizeof line, kRefused, shown);
  ErrorStreamWrite(line);
  DosExit(1);
}

void CheckCsvColumns(const RunRequest& request) {
  // Only appending needs matching columns: in the other modes the file is either refused or
  // emptied and given a new header.
  if (!request.csvName[0] || request.existing != ExistingFile::kAppend ||
      CsvColumnsFit(request.csvName, request.csvExtras))
    return;
  char shown[kPathCapacity];
  char line[kPathCapacity + 160];
  ShownName(request.csvName, shown);
  std::snprintf(line, sizeof line, kOtherColumns, shown);
  ErrorStreamWrite(line);
  DosExit(1);
}

const char* FileMode(ExistingFile existing) {
  return existing == ExistingFile::kAppend ? "ab" : "wb";
}

void EndOnOpenFailure(const char* name) {
  SayFileFailure("open", name);
  DosExit(1);
}

bool OpenCsvCompanion(const RunRequest& request) {
  if (!request.csvName[0]) return true;
  // Asked before the open, which creates a missing file; afterwards the answer would not tell
  // whether this run made it.
  bool there = FileFound(request.csvName, true);
  if (OpenCsvListing(request.csvName, FileMode(request.existing), request.csvExtras) < 0) {
    SayFileFailure("open", request.csvName);
    return false;
  }
  if (!WriteCsvHeader()) {
    SayFileFailure("write", request.csvName);
    // The file is closed and its handle set to -1 before any removal. A file that was there before
    // the open stays, even when it is empty.
    StopWholeLines(&csvCompanion.written);
    DosCloseFile(csvCompanion.file);
    csvCompanion.file = -1;
    if (!there) RemoveIfEmpty(request.csvName, true);
    return false;
  }
  return true;
}

int32_t ClockNow() {
  DosTimeParts t = DosGetTime();
  // 01:02:03.04 gives ((1 * 60 + 2) * 60 + 3) * 100 + 4 = 372304. The largest value, for
  // 23:59:59.99, is 8639999, one less than kHundredthsPerDay.
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

int32_t StartRunClock() {
  NoteCsvRunStart(HostLocalMoment());
  return ClockNow();
}

// Compares capitals only, so whoever fills runOptions.drive must store the letter in upper case,
// as SelectDrive does.
bool DisketteMode() { return runOptions.drive[0] == 'A' || runOptions.drive[0] == 'B'; }

void StartListing() {
  StartPage(ColumnHeadings::kWithout);
  WriteMachineSnapshot();
}

void ScanHardDisks() {
  // Both counts can carry over from an earlier run of the same program, so this scan is judged by
  // how they change, not by their values.
  int16_t disksBefore = diskNumber;
  int namedBefore = UnreadablePartCount();
  if (runOptions.drive[0] == '\0') {
    // Drive numbers start at 1 and the table at 0: C: is drive 3 and driveTable[2]. The present
    // field is not looked at, so ScanDrive can also be handed a letter with no disk behind it.
    for (int n = 1; n <= 26; ++n)
      if (driveTable[n - 1].removable == 0 && driveTable[n - 1].remote == 0) ScanDrive(n);
  } else {
    // A drive the operator named is scanned whatever its flags say, so a network drive can be
    // audited this way.
    ScanDrive(static_cast<unsigned char>(runOptions.drive[0]) - 64);
  }
  // The drives passed over were named already; when none was, say why.
  if (diskNumber == disksBefore)
    NoteNothingAudited(UnreadablePartCount() > namedBefore ? nullptr : kNoHardDisk);
}

int AuditStatus() { return UnreadablePartCount() > 0 ? 1 : 0; }

void WalkDiskette() {
  // The walk starts at the root: "A:" becomes "A:\".
  std::snprintf(scanPath, sizeof scanPath, "%s\\", runOptions.drive);
  WalkDirectory();
}

void FormatRunTotals(int32_t startTime, char (&texts)[kRunTotalsLines][kLineCapacity]) {
  const AuditCounters& t = runTotals;
  constexpr size_t n = kLineCapacity;
  // What no named type claims: 10 files with 3 EXE and 2 COM leave 5 others. Files inside archives
  // are counted apart and do not enter here.
  long others = static_cast<long>(
      t.files - (t.exe + t.com + t.bat + t.pif + t.zip + t.arc + t.pak + t.acc + t.app));
  // Blank texts are a single space, not empty; PrintRunTotals in the batch run compares with
  // exactly that to print an empty line.
  for (int blank : {0, 2, 5, 7, 9, 11}) FormatText(texts[blank], n, " ");
  FormatText(texts[1], n, "No of disks=%d, directories=%ld, files=%ld", diskNumber,
             long{t.directories}, long{t.files});
  FormatText(texts[3], n, "File types: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, APP=%ld, ACC=%ld",
             long{t.exe}, long{t.com}, long{t.bat}, long{t.pif}, long{t.app}, long{t.acc});
  FormatText(texts[4], n, "            ZIP=%ld, ARC=%ld, PAK=%ld, Others=%ld", long{t.zip},
             long{t.arc}, long{t.pak}, others);
  if (runOptions.explodeArchives[0] == 'N')
    FormatText(texts[6], n, "Found in archives: Not checked");
  else
    FormatText(texts[6], n, "Found in archives: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, Others=%ld",
               long{t.archiveExe}, long{t.archiveCom}, long{t.archiveBat}, long{t.archivePif},
               long{t.archiveOthers});
  // Adds the files on disk to those in archives. This is the only line where archiveApp and
  // archiveAcc show.
  FormatText(texts[8], n, "Totals: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, APP=%ld, ACC=%ld",
             long{t.exe + t.archiveExe}, long{t.com + t.archiveCom}, long{t.bat + t.archiveBat},
             long{t.pif + t.archivePif}, long{t.app + t.archiveApp}, long{t.acc + t.archiveAcc});
  // The clock falls back to 0 at midnight. A start at 23:59:50.00 (8639000) and an end at
  // 00:00:10.00 (1000) give -8638000; adding a day makes 2000, shown as 20.00 seconds.
  int32_t elapsed = ClockNow() - startTime;
  if (elapsed < 0) elapsed += kHundredthsPerDay;
  // The seconds are shown in 32 bits: a run of more than 32,767 seconds
  // (a long diskette series) still shows its real length.
  FormatText(texts[10], n, "Analysis ran for %ld.%02ld seconds", long{elapsed / 100},
             long{elapsed % 100});
}
