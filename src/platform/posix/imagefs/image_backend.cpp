// The backend of drives that are volumes of disk images: read-only files.
#include <cstring>
#include <string>

#include "platform/posix/drive_backend.h"
#include "platform/posix/imagefs/image_drives.h"

namespace {

bool ImageHostPath(const char* dosPath, char* out, size_t size, size_t* hostLength) {
  std::string where;
  if (!ImageProvenance(dosPath, &where, hostLength) || where.size() >= size) return false;
  std::memcpy(out, where.c_str(), where.size() + 1);
  return true;
}

}  // namespace

const DriveBackend imageDriveBackend = {
    "image",          ImageFindFirst,     ImageFindNext,  ImageOpenFile,       ImageReadFile,
    nullptr,  // never written
    ImageSeekForward, ImageSeekFromStart, ImageSeekToEnd, ImageCloseFile,      ImageIoctlRemovable,
    ImageIoctlRemote, ImageDiskFreeSpace, ImageHostPath,  DistrustImageDrives,
};
