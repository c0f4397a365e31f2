// The backend of drives that are host directories.
#include "platform/posix/dos_view.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/host_drive.h"

// Gathers the host-directory functions into one constant table; the initialisers are positional,
// so their order must follow the members of DriveBackend.
const DriveBackend hostDirectoryBackend = {
    "host",
    HostFindFirst,
    HostFindNext,
    HostOpenFile,
    HostReadFile,
    HostWriteFile,
    HostSeekForward,
    HostSeekFromStart,
    HostSeekToEnd,
    HostCloseFile,
    HostIoctlRemovable,
    HostIoctlRemote,
    HostDiskFreeSpace,
    HostFilePath,
    DistrustDirectoryViews,
};
