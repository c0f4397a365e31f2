// Lists every entry of one host directory the way the tree walk's file pass
// does (Find First "C:\*.*" with mask FFh, then Find Next to the end) and
// prints how many entries it saw.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/posix/posix_internal.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: find_bench DIRECTORY\n");
    return 2;
  }
  std::string map = std::string("C=") + argv[1];
  ::setenv("TALVIKON_DRIVES", map.c_str(), 1);
  PosixLoadDriveMap();
  FindRecord record;
  long count = 0;
  unsigned long long bytes = 0;
  for (bool found = DosFindFirst("C:\\*.*", 0xFF, &record); found; found = DosFindNext(&record)) {
    ++count;
    bytes += record.size;
  }
  std::printf("%ld entries, %llu bytes\n", count, bytes);
  return 0;
}
