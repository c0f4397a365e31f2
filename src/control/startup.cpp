#include <cstdio>

#include "control/batch_run.h"
#include "control/command_answers.h"
#include "control/program.h"
#include "control/run_state.h"
#include "control/run_steps.h"
#include "platform/bios.h"
#include "platform/command_line.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "report/csv_listing.h"

void StartProgram() {
  ResetRunState();
  DosVersion version = DosGetVersion();
  dosMajor = version.major;
  dosMinor = version.minor;
  if (dosMajor < 2) {
    char line[64];
    DosConsoleWrite("\nThis program requires DOS 2.0 or later\n");
    std::snprintf(line, sizeof line, "\nYour DOS version is %d.%d\n\n", dosMajor, dosMinor);
    DosConsoleWrite(line);
    DosExit(0);
  }
  bannerLines[0][19] = 'P';
  bannerLines[0][20] = ',';
}

int ProgramMain() {
  StartProgram();
  TakeCommandLineAnswers();
  if (commandLine.batch) return BatchAudit(runRequest);
  // The CSV companion takes the rows of every run of this invocation.
  CheckExistingFile(runRequest.csvName, true, runRequest.existing);
  if (!OpenCsvCompanion(runRequest)) DosExit(1);
  if (BiosGetVideoMode() != 7) BiosSetVideoMode(3);
  ScreenOpen();
  while (AuditRun() == 0) {
  }
  ScreenMove(0, 0);
  ScreenSetAttribute(7);
  ScreenEraseToEndOfScreen();
  ScreenFlush();
  ScreenClose();
  CloseCsvListing();
  return 0;
}
