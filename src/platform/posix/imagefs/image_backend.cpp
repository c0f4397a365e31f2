// The backend of drives that are volumes of disk images: read-only files.
#include "platform/posix/imagefs/image_backend.h"

#include "platform/posix/drive_backend.h"
#include "platform/posix/imagefs/image_drives.h"

const DriveBackend imageDriveBackend = {
    .name = "image",
    .findFirst = ImageFindFirst,
    .findNext = ImageFindNext,
    .open = ImageOpenFile,
    .read = ImageReadFile,
    .write = nullptr,  // never written
    .seekForward = ImageSeekForward,
    .seekFromStart = ImageSeekFromStart,
    .seekToEnd = ImageSeekToEnd,
    .close = ImageCloseFile,
    .ioctlRemovable = ImageIoctlRemovable,
    .ioctlRemote = ImageIoctlRemote,
    .diskFreeSpace = ImageDiskFreeSpace,
    .hostPathOf = ImageProvenance,
    .distrust = DistrustImageDrives,
};
