/*
 * Leads the operator through one audit on the screen, from the prompts to the question whether to
 * run again. The answers travel in runOptions, not as arguments, so the prompts must come before
 * the steps that read them. The drive answer then picks the scan: a diskette series or the hard
 * disks.
 */
#include <cstdio>
#include <cstring>

#include "control/program.h"
#include "control/run_steps.h"
#include "dialogue/drive_survey.h"
#include "dialogue/prompts.h"
#include "dialogue/screen_entry.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "report/page_layout.h"
#include "state/run_state.h"

namespace {

// The banner rows fill rows 0-2; the rest is blank under an empty bar.
void DrawScreen() {
  ScreenSetAttribute(attrNormal);
  for (int row = 0; row < 3; ++row) {
    ScreenMove(row, 0);
    ScreenPut(bannerLines[row]);
  }
  ClearBelow(3);
}

// The fill stays one cell inside the box: rows 11 to 22 are 12 rows, as many as kRunTotalsLines.
void DrawScanWindow() {
  ScreenBox(0, attrWindow, 10, 0, 23, 79);
  ScreenFill(0x0720, 11, 1, 22, 78);
}

// StartListing runs once, so all the diskettes share one listing; diskNumber ends as the disk
// count in the run totals.
void DisketteSeries() {
  StartListing();
  diskNumber = 0;
  char text[kLineCapacity];
  do {
    ++diskNumber;
    std::snprintf(text, sizeof text, "Place diskette #%d in drive %s - press any key when ready",
                  diskNumber, runOptions.drive);
    StatusLine(text);
    WaitForAnyKey();
    // 'A' is 65, so A: gives drive 1 and B: gives 2.
    DosDisketteInserted(static_cast<unsigned char>(runOptions.drive[0]) - 64, diskNumber);
    std::snprintf(text, sizeof text, "Checking diskette #%d", diskNumber);
    StatusLine(text);
    WalkDiskette();
    StatusLine("Analyse another diskette for the same file (Y/N)");
  } while (AskLetter("YN") == 'Y');
}

void ShowRunTotals(int32_t startTime) {
  char texts[kRunTotalsLines][kLineCapacity];
  FormatRunTotals(startTime, texts);
  for (const char* text : texts) WindowLine(text);
}

}  // namespace

AfterRun AuditRun() {
  DrawScreen();
  SelectDrive();
  AskDisplayMode();
  AskExplodeArchives();
  AskMachineId();
  ListMatchingFiles("*.TK!", 10);
  AskOutputFile(8);
  ClearBelow(10);
  ScreenHideCursor();
  if (runOptions.displayMode[0] != 'N') DrawScanWindow();
  // Started after the prompts, so the time spent answering them is not counted.
  int32_t startTime = StartRunClock();
  if (DisketteMode()) {
    DisketteSeries();
  } else {
    StartListing();
    ScanHardDisks();
  }
  CloseListing();
  // Mode N scans without the window, but the totals still need it.
  if (runOptions.displayMode[0] == 'N') DrawScanWindow();
  ShowRunTotals(startTime);
  StatusLine("End of run - run again? (Y/N)");
  char answer = AskLetter("YN");
  ScreenShowCursor();
  ScreenFlush();
  return answer == 'N' ? AfterRun::kLeave : AfterRun::kRunAgain;
}
