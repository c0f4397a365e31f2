// Volume labels of mounted devices, from libblkid or udev's by-label links.
#include <dirent.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/hostfs/system_libraries.h"

// Gives an empty string when the library is missing, the device cannot be opened or no label is
// found, and HostVolumeLabel then turns to the links.
std::string ProbedVolumeLabel(const std::string& device) {
  std::string label;
  const BlkidLibrary* blkid = LoadBlkidLibrary();
  blkid_probe probe = blkid ? blkid->newProbe(device.c_str()) : nullptr;
  if (!probe) return label;
  blkid->enableSuperblocks(probe, 1);
  blkid->setSuperblocksFlags(probe, BLKID_SUBLKS_LABEL);
  const char* value = nullptr;
  // A nonzero safeprobe result covers both nothing found and conflicting signatures, and neither
  // gives a label. The value belongs to the probe, so it is copied into label before freeProbe.
  if (blkid->safeprobe(probe) == 0 && blkid->lookupValue(probe, "LABEL", &value, nullptr) == 0 &&
      value)
    label = value;
  blkid->freeProbe(probe);
  return label;
}

namespace {

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

// udev writes unusual characters of a label as \xHH.
std::string UnescapedLinkName(const std::string& name) {
  std::string text;
  for (size_t i = 0; i < name.size(); ++i) {
    // An escape takes four characters, so i + 3 must still be inside the name. In "MY\x20DISK" the
    // backslash is at 2, "20" becomes a space, and i moves to 5 so that the loop goes on at "D".
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      text += static_cast<char>(std::strtol(name.substr(i + 2, 2).c_str(), nullptr, 16));
      i += 3;
    } else {
      text += name[i];
    }
  }
  return text;
}

std::string LinkedLabel(const std::string& device) {
  const char* kLinks = "/dev/disk/by-label";
  std::string target = RealPath(device);
  // An unresolved device stops here, since a dangling link also resolves to "" and would match it.
  DIR* dir = target.empty() ? nullptr : ::opendir(kLinks);
  if (!dir) return "";
  std::string label;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    // Both sides are fully resolved, so a device given through a symlink still matches.
    if (RealPath(std::string(kLinks) + "/" + entry->d_name) == target) {
      label = UnescapedLinkName(entry->d_name);
      break;
    }
  }
  ::closedir(dir);
  return label;
}

}  // namespace

std::string DosLabelText(const std::string& hostLabel) {
  std::string text = DosCharacters(hostLabel);
  // Cut after the conversion, so the 11 characters of a DOS label are counted in the converted
  // text.
  return text.size() > 11 ? text.substr(0, 11) : text;
}

std::string HostVolumeLabel(const std::string& device) {
  // Sources that are not device paths, such as "server:/share", are never probed.
  if (device.compare(0, 5, "/dev/") != 0) return "";
  std::string label = ProbedVolumeLabel(device);
  return label.empty() ? LinkedLabel(device) : label;
}
