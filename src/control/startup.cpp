#include <cstdio>

#include "control/audit_receivers.h"
#include "control/batch_run.h"
#include "control/command_answers.h"
#include "control/program.h"
#include "control/run_steps.h"
#include "platform/bios.h"
#include "platform/command_line.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "report/csv_digests.h"
#include "report/csv_listing.h"
#include "state/run_state.h"

namespace {

// A drive letter the command line gives must be a drive of this run, or the
// run would audit nothing; A: and B:, the diskette drives, always are.
void CheckDriveOption() {
  char letter = runRequest.answers.drive[0];
  if (!commandLine.drive || letter == '\0' || letter == 'A' || letter == 'B') return;
  int drive = static_cast<unsigned char>(letter) - 64;
  char source[8];
  if (drive >= 1 && drive <= 26 && HostDriveSource(drive, source, sizeof source)) return;
  char line[128];
  std::snprintf(line, sizeof line,
                "talvikon: option '--drive' names %c:, which is not a drive of this run\n"
                "Try 'talvikon --help' for more information.\n",
                letter);
  ErrorStreamWrite(line);
  DosExit(2);
}

}  // namespace

void StartProgram() {
  ResetRunState();
  UseAuditReceivers();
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
  CheckDriveOption();
  if (commandLine.batch) {
    int status = BatchAudit(runRequest);
    EndCsvDigests();
    return status;
  }
  // The CSV companion takes the rows of every run of this invocation.
  CheckExistingFile(runRequest.csvName, true, runRequest.existing);
  CheckCsvColumns(runRequest);
  // Its index may be built first, which standard error tells as it goes.
  StartCsvDigests(runRequest);
  if (!OpenCsvCompanion(runRequest)) DosExit(1);
  if (BiosGetVideoMode() != 7) BiosSetVideoMode(3);
  ScreenOpen();
  while (AuditRun() == AfterRun::kRunAgain) {
  }
  ScreenMove(0, 0);
  ScreenSetAttribute(7);
  ScreenEraseToEndOfScreen();
  ScreenFlush();
  ScreenClose();
  CloseCsvListing();
  EndCsvDigests();
  return AuditStatus();
}
