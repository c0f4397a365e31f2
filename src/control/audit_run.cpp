#include <cstdio>
#include <cstring>

#include "control/program.h"
#include "control/run_state.h"
#include "dialogue/drive_survey.h"
#include "dialogue/prompts.h"
#include "dialogue/screen_entry.h"
#include "machine/machine_snapshot.h"
#include "platform/diskette.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "report/page_layout.h"
#include "scan/drive_scan.h"
#include "scan/tree_walk.h"
#include "support/fatal_error.h"
#include "support/text_convert.h"

namespace {

constexpr int32_t kHundredthsPerDay = 8640000;

int32_t ClockNow() {
  DosTimeParts t = DosGetTime();
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

// The banner rows fill rows 0-2; the rest is blank under an empty bar.
void DrawScreen() {
  ScreenSetAttribute(attrNormal);
  for (int row = 0; row < 3; ++row) {
    ScreenMove(row, 0);
    ScreenPut(bannerLines[row]);
  }
  ClearBelow(3);
}

void DrawScanWindow() {
  ScreenBox(0, attrWindow, 10, 0, 23, 79);
  ScreenFill(0x0720, 11, 1, 22, 78);
}

void DisketteSeries() {
  StartPage(kNoHeadingsCode);
  WriteMachineSnapshot();
  diskNumber = 0;
  do {
    ++diskNumber;
    std::snprintf(lineBuffer, sizeof lineBuffer,
                  "Place diskette #%d in drive %s - press any key when ready", diskNumber,
                  runOptions.drive);
    StatusLine(lineBuffer);
    WaitForAnyKey();
    DosDisketteInserted(static_cast<unsigned char>(runOptions.drive[0]) - 64, diskNumber);
    std::snprintf(lineBuffer, sizeof lineBuffer, "Checking diskette #%d", diskNumber);
    StatusLine(lineBuffer);
    std::snprintf(scanPath, sizeof scanPath, "%s\\", runOptions.drive);
    WalkDirectory();
    StatusLine("Analyse another diskette for the same file (Y/N)");
  } while (AskLetter("YN") == 'Y');
}

void HardDisks() {
  StartPage(kNoHeadingsCode);
  WriteMachineSnapshot();
  if (runOptions.drive[0] == '\0') {
    for (int n = 1; n <= 26; ++n)
      if (driveTable[n - 1].removable == 0 && driveTable[n - 1].remote == 0) ScanDrive(n);
  } else {
    ScanDrive(static_cast<unsigned char>(runOptions.drive[0]) - 64);
  }
}

void ShowRunTotals(int32_t startTime) {
  const AuditCounters& t = runTotals;
  char line[kLineCapacity];
  auto show = [&line](const char* format, auto... values) {
    FormatText(line, sizeof line, format, values...);
    WindowLine(line);
  };
  long others = static_cast<long>(
      t.files - (t.exe + t.com + t.bat + t.pif + t.zip + t.arc + t.pak + t.acc + t.app));
  show(" ");
  show("No of disks=%d, directories=%ld, files=%ld", diskNumber, long{t.directories},
       long{t.files});
  show(" ");
  show("File types: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, APP=%ld, ACC=%ld", long{t.exe}, long{t.com},
       long{t.bat}, long{t.pif}, long{t.app}, long{t.acc});
  show("            ZIP=%ld, ARC=%ld, PAK=%ld, Others=%ld", long{t.zip}, long{t.arc}, long{t.pak},
       others);
  show(" ");
  if (runOptions.explodeArchives[0] == 'N')
    show("Found in archives: Not checked");
  else
    show("Found in archives: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, Others=%ld", long{t.archiveExe},
         long{t.archiveCom}, long{t.archiveBat}, long{t.archivePif}, long{t.archiveOthers});
  show(" ");
  show("Totals: EXE=%ld, COM=%ld, BAT=%ld, PIF=%ld, APP=%ld, ACC=%ld", long{t.exe + t.archiveExe},
       long{t.com + t.archiveCom}, long{t.bat + t.archiveBat}, long{t.pif + t.archivePif},
       long{t.app + t.archiveApp}, long{t.acc + t.archiveAcc});
  show(" ");
  int32_t elapsed = ClockNow() - startTime;
  if (elapsed < 0) elapsed += kHundredthsPerDay;
  // The seconds are shown in 32 bits: a run of more than 32,767 seconds
  // (a long diskette series) still shows its real length.
  show("Analysis ran for %ld.%02ld seconds", long{elapsed / 100}, long{elapsed % 100});
  show(" ");
}

}  // namespace

int16_t AuditRun() {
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
  int32_t startTime = ClockNow();
  if (runOptions.drive[0] == 'A' || runOptions.drive[0] == 'B')
    DisketteSeries();
  else
    HardDisks();
  CloseListing();
  if (runOptions.displayMode[0] == 'N') DrawScanWindow();
  ShowRunTotals(startTime);
  StatusLine("End of run - run again? (Y/N)");
  char answer = AskLetter("YN");
  ScreenShowCursor();
  ScreenFlush();
  return answer == 'N' ? 1 : 0;
}
