// The drive map of the run (--drives, else TALVIKON_DRIVES), read before
// the screen opens: parsed, its images made image drives, and a warning for
// each entry that gives no drive.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/hostfs/system_libraries.h"
#include "platform/posix/imagefs/image_drives.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

// Why a drive's directory cannot be its root, or nullptr when it can.
const char* RootProblem(const std::string& root) {
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return ImageProblem(root);
  return nullptr;
}

}  // namespace

std::vector<std::string> DriveMapWarnings(const std::string& text, const char* source) {
  std::vector<std::string> warnings;
  DriveTable table;
  std::string problem;
  if (!ParseDriveMap(text, &table, &problem)) return warnings;
  for (const DriveMapEntry& entry : DriveMapEntries(text)) {
    const std::string& root = table[entry.index].root;
    std::string again;
    int earlier = EarlierEntryOfTheSameImage(table, entry.index);
    if (earlier >= 0)
      again = std::string("the image of drive ") + static_cast<char>('A' + earlier) +
              ": again, audited once there";
    const char* reason = earlier >= 0 ? again.c_str() : RootProblem(root);
    if (!reason) continue;
    warnings.push_back(std::string(source) + ": warning: entry \"" + OneLine(entry.text) +
                       "\": \"" + OneLine(root) + "\": " + reason + "; drive " +
                       static_cast<char>('A' + entry.index) + ": is invalid");
  }
  return warnings;
}

namespace {

// The drives then come from the mount table, read through libmount; a
// system without it is told so before the screen opens, and after.
void WarnWithoutMountTable() {
  std::string why;
  if (LoadMountLibrary(&why)) return;
  std::string warning = "talvikon: warning: the mount table cannot be read (" + OneLine(why) +
                        "): no drive is known but those of a drive map";
  std::fprintf(stderr, "%s\n", warning.c_str());
  PosixRepeatAfterScreen(warning);
}

}  // namespace

void PosixLoadDriveMap() {
  DriveState& state = layer.drives;
  DetachImageDrives();
  RecheckMappedDrives();
  state.mapGiven = false;
  state.mapDrives = DriveTable{};
  state.mapRoots = {};
  // --drives wins over the variable.
  const char* option = commandLine.drives;
  const char* text = option ? option : std::getenv("TALVIKON_DRIVES");
  if (!text || (!*text && !option)) {
    WarnWithoutMountTable();
    return;
  }
  const char* source = option ? kDriveMapOption : kDriveMapVariable;
  std::string problem;
  if (!ParseDriveMap(text, &state.mapDrives, &problem)) {
    std::fprintf(stderr, "%s: %s\n", source, OneLine(problem).c_str());
    std::exit(2);
  }
  state.mapGiven = true;
  for (int i = 0; i < 26; ++i) state.mapRoots[i] = state.mapDrives[i].root;
  // The images first: the warnings then need not open again those that
  // became drives. The warnings are written before the screen opens, and
  // again after it closes (when standard error is the terminal it wiped).
  AttachImageDrives(&state.mapDrives);
  for (const std::string& warning : DriveMapWarnings(text, source)) {
    std::fprintf(stderr, "%s\n", warning.c_str());
    PosixRepeatAfterScreen(warning);
  }
}
