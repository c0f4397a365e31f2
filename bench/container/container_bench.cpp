// Walks every directory of drive C:, mapped to one disk image or container,
// with Find First and Find Next the way the tree walk does (files of any
// attribute, then the subdirectories), and prints the entries and bytes it
// saw. The drive map opens the image, so a run timed whole includes opening
// the container and starting its reader; with --times it also prints the
// seconds the opening and the walk took, apart.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos.h"
#include "platform/posix/posix_internal.h"

namespace {

long entries = 0;
unsigned long long bytes = 0;

void Walk(const std::string& dir, int depth) {
  FindRecord record;
  std::string pattern = dir + "*.*";
  for (bool found = DosFindFirst(pattern.c_str(), 0xFF, &record); found;
       found = DosFindNext(&record)) {
    if (record.name[0] == '.') continue;
    ++entries;
    bytes += record.size;
    // A copy of the record resumes the search after the subdirectory.
    if ((record.attribute & kAttrDirectory) && depth < 64) {
      FindRecord resume = record;
      Walk(dir + record.name + "\\", depth + 1);
      record = resume;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool times = argc == 3 && std::strcmp(argv[1], "--times") == 0;
  if (argc != 2 && !times) {
    std::fprintf(stderr, "usage: container_bench [--times] IMAGE\n");
    return 2;
  }
  std::string map = std::string("C=") + argv[argc - 1];
  ::setenv("TALVIKON_DRIVES", map.c_str(), 1);
  auto started = std::chrono::steady_clock::now();
  PosixLoadDriveMap();
  auto opened = std::chrono::steady_clock::now();
  Walk("C:\\", 0);
  auto walked = std::chrono::steady_clock::now();
  std::printf("%ld entries, %llu bytes\n", entries, bytes);
  if (times) {
    std::printf("%.6f %.6f\n", std::chrono::duration<double>(opened - started).count(),
                std::chrono::duration<double>(walked - opened).count());
  }
  return entries > 0 ? 0 : 1;
}
