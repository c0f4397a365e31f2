#include "control/batch_run.h"

#include <cstdio>
#include <cstring>

#include "control/program.h"
#include "control/run_steps.h"
#include "dialogue/drive_survey.h"
#include "dialogue/progress_line.h"
#include "dialogue/prompts.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "support/fatal_error.h"

namespace {

constexpr char kRefused[] =
    "TALVIKON: '%s' already exists; --overwrite or --append says what to do with it\n";
constexpr char kOpenFailed[] = "TALVIKON: Unable to open %s (error %d: %s)\n";

[[noreturn]] void Fail(const char* format, const char* name, int number = 0) {
  char text[32];
  char line[kPathCapacity + 160];
  std::snprintf(line, sizeof line, format, name, number, ErrorText(number, text, sizeof text));
  ErrorStreamWrite(line);
  DosExit(1);
}

// A file that holds something is never touched unless the run was told what
// to do with it.
void CheckExisting(const char* name, ExistingFile existing) {
  if (existing == ExistingFile::kRefuse && ListingExists(name)) Fail(kRefused, name);
}

const char* ModeOf(ExistingFile existing) {
  return existing == ExistingFile::kAppend ? "ab" : "wb";
}

void OpenFiles(const BatchRequest& request) {
  const char* mode = ModeOf(request.existing);
  CheckExisting(runOptions.outputName, request.existing);
  if (request.csvName[0]) CheckExisting(request.csvName, request.existing);
  listingReport.file = DosOpenFile(runOptions.outputName, mode);
  if (listingReport.file < 0) Fail(kOpenFailed, runOptions.outputName, errorNumber);
  if (request.csvName[0] && OpenCsvListing(request.csvName, mode) < 0)
    Fail(kOpenFailed, request.csvName, errorNumber);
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

int BatchAudit(const BatchRequest& request) {
  StartProgram();
  scanDisplay = ScanDisplay::kProgressLine;
  fatalReportOnErrorStream = true;
  runOptions = request.answers;
  SurveyDrives();
  OpenFiles(request);
  ProgressStart();
  int32_t startTime = ClockNow();
  StartListing();
  if (DisketteMode()) {
    // One diskette per drive letter named: there is nobody to change it.
    diskNumber = 1;
    WalkDiskette();
  } else {
    ScanHardDisks();
  }
  ProgressEnd();
  CloseListing();
  CloseCsvListing();
  PrintRunTotals(startTime);
  return 0;
}
