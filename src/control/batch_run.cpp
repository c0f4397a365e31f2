#include "control/batch_run.h"

#include <cstdio>
#include <cstring>

#include "control/run_steps.h"
#include "dialogue/drive_survey.h"
#include "dialogue/progress_line.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "report/csv_digests.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "support/fatal_error.h"

namespace {

// Both files are opened (and so locked) before either is written: the
// listing is opened to be added to and emptied only once the CSV file is
// open with its header, so a CSV file that fails leaves the listing as it
// was, and none where there was none.
void OpenFiles(const RunRequest& request) {
  // The command line's path, or the offered name in the current directory.
  bool hostPath = request.outputPath[0] != '\0';
  const char* listing = hostPath ? request.outputPath : runOptions.outputName;
  CheckExistingFile(listing, hostPath, request.existing);
  CheckExistingFile(request.csvName, true, request.existing);
  CheckCsvColumns(request);
  // Before any file is made: a source refused leaves none behind.
  StartCsvDigests(request);
  bool there = FileFound(listing, hostPath);
  if (!OpenListing(listing, hostPath, "ab")) EndOnOpenFailure(listing);
  if (!OpenCsvCompanion(request)) {
    DosCloseFile(listingReport.file);
    listingReport.file = -1;
    if (!there) RemoveIfEmpty(listing, hostPath);
    DosExit(1);
  }
  if (request.existing != ExistingFile::kAppend && !DosSetFileLength(listingReport.file, 0))
    ReportFatalError();
  StartWholeLines(listingReport.file, &listingReport.written);
}

// The texts of the ScanWindow's run totals without the blank lines at its
// edges, each on a line of its own; a blank text is an empty line.
void PrintRunTotals(int32_t startTime) {
  char texts[kRunTotalsLines][kLineCapacity];
  FormatRunTotals(startTime, texts);
  for (int i = 1; i < kRunTotalsLines - 1; ++i) {
    char line[kLineCapacity + 1];
    std::snprintf(line, sizeof line, "%s\n", std::strcmp(texts[i], " ") == 0 ? "" : texts[i]);
    DosConsoleWrite(line);
  }
  DosFlushOutput();
}

}  // namespace

int BatchAudit(const RunRequest& request) {
  scanDisplay = ScanDisplay::kProgressLine;
  runOptions = request.answers;
  SurveyDrives();
  OpenFiles(request);
  ProgressStart();
  int32_t startTime = StartRunClock();
  StartListing();
  if (DisketteMode()) {
    // The diskettes the platform holds ready (images named on the command
    // line), one after another; without them the one in the drive, as there
    // is nobody to change it.
    int drive = static_cast<unsigned char>(runOptions.drive[0]) - 64;
    int last = DosDisketteSeriesLength();
    diskNumber = 0;
    do {
      ++diskNumber;
      DosDisketteInserted(drive, diskNumber);
      WalkDiskette();
    } while (diskNumber < last);
  } else {
    ScanHardDisks();
  }
  ProgressEnd();
  CloseListing();
  CloseCsvListing();
  PrintRunTotals(startTime);
  return AuditStatus();
}
