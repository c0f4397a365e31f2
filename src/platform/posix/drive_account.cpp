// What stands behind each drive letter, and why a drive cannot be read, for
// the lines of a run that could not audit a drive it was to audit.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/host.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/imagefs/image_drives.h"
#include "platform/posix/imagefs/image_lookup.h"
#include "platform/posix/layer_state.h"

namespace {

const char* ImageDriveProblem(const ImageDrive& drive) {
  if (drive.imagePath.empty()) return "no disk in the drive";
  if (!drive.image) {
    const char* problem = ImageProblem(drive.imagePath);
    return problem ? problem : "the image can no longer be read";
  }
  const ImageVolume* volume = VolumeOf(drive);
  if (!volume || volume->format == VolumeFormat::kUnreadable)
    return "no FAT file system in this partition";
  return nullptr;
}

// Whether the image of the map's entry at index is an earlier entry's too.
bool MappedEarlier(int index) {
  return EarlierLetterOfTheSameImage(
             index, [](int i) -> const std::string& { return layer.drives.mapRoots[i]; }) >= 0;
}

}  // namespace

bool HostDriveSource(int drive, char* out, size_t size) {
  out[0] = '\0';
  if (drive < 1 || drive > 26) return false;
  std::string source;
  if (const ImageDrive* image = ImageDriveAt(drive)) {
    source = image->imagePath;
  } else if (layer.drives.mapGiven) {
    source = layer.drives.mapRoots[drive - 1];
    if (source.empty()) return false;
  } else {
    const HostDrive* host = FindDrive(drive);
    if (!host) return false;
    source = host->root;
  }
  if (source.size() < size) std::memcpy(out, source.c_str(), source.size() + 1);
  return true;
}

const char* HostDriveProblem(int drive) {
  static std::string problem;
  if (drive < 1 || drive > 26) return nullptr;
  if (const ImageDrive* image = ImageDriveAt(drive)) return ImageDriveProblem(*image);
  if (!layer.drives.mapGiven) return nullptr;
  // An image mapped a second time was named in the map's warnings and is
  // audited under its first letter: nothing of it goes unread.
  const std::string& root = layer.drives.mapRoots[drive - 1];
  if (MappedEarlier(drive - 1)) return nullptr;
  struct stat st;
  if (root.empty()) return nullptr;
  if (::stat(root.c_str(), &st) != 0) {
    problem = std::strerror(errno);
    return problem.c_str();
  }
  if (S_ISDIR(st.st_mode)) return nullptr;
  const char* image = ImageProblem(root);
  return image ? image : "not a directory";
}
