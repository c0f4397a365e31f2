// TALVIKON: audits the programs on a PC's disks and writes a paged listing.
#include "control/program.h"
#include "platform/dos.h"

int main() {
  PlatformStart();
  int status = ProgramMain();
  DosExit(status);
}
