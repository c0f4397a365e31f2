#include "control/batch_run.h"

#include <cstdio>
#include <cstring>

#include "control/run_steps.h"
#include "dialogue/drive_survey.h"
#include "dialogue/progress_line.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"

namespace {

void OpenFiles(const RunRequest& request) {
  CheckExistingFile(runOptions.outputName, request.existing);
  CheckExistingFile(request.csvName, request.existing);
  listingReport.file = DosOpenFile(runOptions.outputName, FileMode(request.existing));
  if (listingReport.file < 0) EndOnOpenFailure(runOptions.outputName);
  OpenCsvCompanion(request);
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
  int32_t startTime = ClockNow();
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
