// A diskette series held as image files: the command line's arguments, in
// order, each file once. Once they are given, A: and B: are image drives,
// empty until the operator is asked for a diskette; diskette N is the Nth
// image, and past the last image the drive is empty.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/diskette.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/imagefs/image_drives.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

std::vector<int>& series = layer.series.images;

void Warn(const std::string& text) {
  std::string warning = OneLine(text);
  std::fprintf(stderr, "%s\n", warning.c_str());
  PosixRepeatAfterScreen(warning);
}

// "diskette #2 "b.img"": the Nth diskette of the series and its image.
std::string Named(size_t number) {
  return "diskette #" + std::to_string(number) + " \"" + commandLine.operands[series[number - 1]] +
         "\"";
}

// The diskette (1 for the first) whose image is the same file as the
// operand, by identity whatever the name, or 0.
size_t EarlierCopy(const std::vector<struct stat>& seen, int operand) {
  const struct stat& st = seen[operand];
  for (size_t n = 0; n < series.size(); ++n) {
    const struct stat& earlier = seen[series[n]];
    if (earlier.st_dev == st.st_dev && earlier.st_ino == st.st_ino) return n + 1;
  }
  return 0;
}

}  // namespace

void PosixStartDisketteSeries() {
  series.clear();
  if (commandLine.operandCount <= 0) return;
  std::vector<struct stat> seen(commandLine.operandCount);
  for (int i = 0; i < commandLine.operandCount; ++i) {
    bool known = ::stat(commandLine.operands[i], &seen[i]) == 0;
    if (size_t earlier = known ? EarlierCopy(seen, i) : 0) {
      Warn(std::string("talvikon: warning: \"") + commandLine.operands[i] + "\" is the image of " +
           Named(earlier) + " again; it is audited once");
      continue;
    }
    series.push_back(i);
    if (const char* problem = ImageProblem(commandLine.operands[i]))
      Warn("talvikon: warning: " + Named(series.size()) + ": " + problem);
  }
  InsertDisketteImage(1, "");
  InsertDisketteImage(2, "");
}

void DosDisketteInserted(int drive, int diskNumber) {
  if (series.empty() || drive < 1 || drive > 2) return;
  bool inSeries = diskNumber >= 1 && diskNumber <= static_cast<int>(series.size());
  InsertDisketteImage(drive, inSeries ? commandLine.operands[series[diskNumber - 1]] : "");
}

int DosDisketteSeriesLength() { return static_cast<int>(series.size()); }
