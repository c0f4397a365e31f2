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
    .findFirst = HostDirFindFirst,
    .findNext = HostDirFindNext,
    .open = HostDirOpenFile,
    .read = HostDirReadFile,
    .write = HostDirWriteFile,
    .seekForward = HostDirSeekForward,
    .seekFromStart = HostDirSeekFromStart,
    .seekToEnd = HostDirSeekToEnd,
    .close = HostDirCloseFile,
    .ioctlRemovable = HostDirIoctlRemovable,
    .ioctlRemote = HostDirIoctlRemote,
    .diskFreeSpace = HostDirDiskFreeSpace,
    .hostPathOf = HostDirPathOf,
    .distrust = DistrustHostDrives,
};
