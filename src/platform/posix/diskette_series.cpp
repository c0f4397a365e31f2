// A diskette series held as image files: the command line's arguments, in
// order. Once they are given, A: and B: are image drives, empty until the
// operator is asked for a diskette; diskette N is the Nth image, and past
// the last image the drive is empty.
#include <cstdio>
#include <string>

#include "platform/command_line.h"
#include "platform/diskette.h"
#include "platform/posix/drives.h"
#include "platform/posix/image_drives.h"
#include "platform/posix/posix_internal.h"

void PosixStartDisketteSeries() {
  if (commandLine.operandCount <= 0) return;
  for (int i = 0; i < commandLine.operandCount; ++i) {
    if (const char* problem = ImageProblem(commandLine.operands[i])) {
      std::string warning =
          OneLine(std::string("talvikon: warning: diskette #") + std::to_string(i + 1) + " \"" +
                  commandLine.operands[i] + "\": " + problem);
      std::fprintf(stderr, "%s\n", warning.c_str());
      PosixRepeatAfterScreen(warning);
    }
  }
  InsertDisketteImage(1, "");
  InsertDisketteImage(2, "");
}

void DosDisketteInserted(int drive, int diskNumber) {
  if (commandLine.operandCount <= 0 || drive < 1 || drive > 2) return;
  bool inSeries = diskNumber >= 1 && diskNumber <= commandLine.operandCount;
  InsertDisketteImage(drive, inSeries ? commandLine.operands[diskNumber - 1] : "");
}

int DosDisketteSeriesLength() {
  return commandLine.operandCount > 0 ? commandLine.operandCount : 0;
}
