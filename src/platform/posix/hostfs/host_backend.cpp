// The backend of drives that are host directories.
#include "platform/posix/hostfs/host_backend.h"

#include "platform/posix/drive_backend.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"

namespace {

// The program waited for the operator, who may have taken a diskette out or
// removed a directory.
void DistrustHostDrives() {
  DistrustDirectoryViews();
  RecheckMappedDrives();
}

}  // namespace

const DriveBackend hostDirectoryBackend = {
    .name = "host",
    .findFirst = HostFindFirst,
    .findNext = HostFindNext,
    .open = HostOpenFile,
    .read = HostReadFile,
    .write = HostWriteFile,
    .seekForward = HostSeekForward,
    .seekFromStart = HostSeekFromStart,
    .seekToEnd = HostSeekToEnd,
    .close = HostCloseFile,
    .ioctlRemovable = HostIoctlRemovable,
    .ioctlRemote = HostIoctlRemote,
    .diskFreeSpace = HostDiskFreeSpace,
    .hostPathOf = HostFilePath,
    .distrust = DistrustHostDrives,
};
