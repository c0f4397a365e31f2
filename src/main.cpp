// TALVIKON: audits the programs on a PC's disks and writes a paged listing.
#include "control/program.h"
#include "platform/command_line.h"
#include "platform/dos.h"

int main(int argc, char** argv) {
  PlatformReadCommandLine(argc, argv);
  PlatformStart();
  int status = ProgramMain();
  DosExit(status);
}
