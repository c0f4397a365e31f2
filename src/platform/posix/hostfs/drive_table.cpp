// DOS drive services on the host: version, IOCTL removable and remote, free
// space, and the drive table they look up (mount table or TALVIKON_DRIVES).
#include "platform/posix/hostfs/drive_table.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "platform/posix/hostfs/host_backend.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

constexpr size_t kMountinfoLimit = 8 << 20;

// The drive state's parts, named as this file uses them.
DriveState& state = layer.drives;
bool& mapGiven = state.mapGiven;
DriveTable& mapDrives = state.mapDrives;
DriveTable& mountDrives = state.mountDrives;
bool& mountsRead = state.mountsRead;
int& mountinfoFd = state.mountinfoFd;

std::string ReadMountinfo() {
  std::string text;
  if (mountinfoFd < 0) mountinfoFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
  if (mountinfoFd < 0 || ::lseek(mountinfoFd, 0, SEEK_SET) != 0) return text;
  char chunk[16384];
  ssize_t got;
  while (text.size() < kMountinfoLimit && (got = ::read(mountinfoFd, chunk, sizeof chunk)) > 0)
    text.append(chunk, static_cast<size_t>(got));
  return text;
}

// The kernel flags the mount table readable with POLLPRI after every change,
// so the table is parsed again only when a mount came or went.
bool MountsChanged() {
  if (!mountsRead || mountinfoFd < 0) return true;
  pollfd watch{mountinfoFd, POLLPRI, 0};
  return ::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR));
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

DriveTable& Drives() {
  if (mapGiven) {
    // Every path lookup asks for the drives; whether a mapped directory is
    // there is checked again at most once a second, not at every lookup,
    // and at the first lookup after a map is loaded.
    int64_t now = PosixMonotonicMillis();
    if (state.mapCheckedAt < 0 || now - state.mapCheckedAt >= 1000) {
      for (HostDrive& drive : mapDrives)
        drive.exists = !drive.root.empty() && IsDirectory(drive.root);
      state.mapCheckedAt = now;
    }
    return mapDrives;
  }
  if (MountsChanged()) {
    mountDrives = DrivesFromMounts(ClassifyMountTable(ReadMountinfo(), "/sys", ""));
    mountsRead = true;
  }
  return mountDrives;
}

std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? resolved : "";
}

bool Holds(const std::string& root, const std::string& path) {
  if (root.empty()) return false;
  if (root == "/") return true;
  return path.compare(0, root.size(), root) == 0 &&
         (path.size() == root.size() || path[root.size()] == '/');
}

// The drive whose directory holds the host's current directory, deepest first.
int CurrentDriveNumber(const DriveTable& drives) {
  char cwd[PATH_MAX];
  if (!::getcwd(cwd, sizeof cwd)) return 0;
  int best = 0;
  size_t bestLength = 0;
  for (int i = 0; i < 26; ++i) {
    if (!drives[i].exists) continue;
    std::string root = RealPath(drives[i].root);
    if (Holds(root, cwd) && (best == 0 || root.size() > bestLength)) {
      best = i + 1;
      bestLength = root.size();
    }
  }
  return best;
}

}  // namespace

void RecheckMappedDrives() { state.mapCheckedAt = -1; }

const HostDrive* FindDrive(int drive) {
  DriveTable& drives = Drives();
  if (drive == 0) drive = CurrentDriveNumber(drives);
  if (drive < 1 || drive > 26 || !drives[drive - 1].exists) return nullptr;
  return &drives[drive - 1];
}

const HostDrive* DriveRootedAt(const std::string& hostDir) {
  for (HostDrive& drive : Drives()) {
    if (!drive.exists || drive.root != hostDir) continue;
    if (!drive.labelKnown) {
      drive.label = DosLabelText(HostVolumeLabel(drive.source));
      drive.labelKnown = true;
    }
    return &drive;
  }
  return nullptr;
}

DosVersion DosGetVersion() { return {5, 0}; }

bool HostDirIoctlRemovable(int drive, uint8_t* al) {
  const HostDrive* found = FindDrive(drive);
  if (!found) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *al = found->removable ? 0 : 1;
  return true;
}

bool HostDirIoctlRemote(int drive, uint16_t* dx) {
  const HostDrive* found = FindDrive(drive);
  if (!found) {
    errorNumber = kDosErrInvalidDrive;
    return false;
  }
  *dx = found->remote ? 0x1000 : 0;
  return true;
}

DiskFreeSpace DiskSpaceFromCounts(uint64_t fragmentSize, uint64_t blocks, uint64_t available) {
  // Clusters of one sector make the drive scan pass a drive over, so a host
  // cluster is never reported smaller than two sectors.
  uint64_t sectors = fragmentSize / 512 < 2 ? 2 : fragmentSize / 512;
  if (sectors > 0x8000) sectors = 0x8000;
  unsigned __int128 totalBytes = static_cast<unsigned __int128>(blocks) * fragmentSize;
  unsigned __int128 freeBytes = static_cast<unsigned __int128>(available) * fragmentSize;
  while ((totalBytes / (sectors * 512) > UINT32_MAX) && sectors < 0x8000) sectors *= 2;
  auto clusters = [&](unsigned __int128 bytes) {
    unsigned __int128 count = bytes / (sectors * 512);
    return static_cast<uint32_t>(count > UINT32_MAX ? UINT32_MAX : count);
  };
  return {static_cast<uint16_t>(sectors), clusters(freeBytes), 512, clusters(totalBytes)};
}

DiskFreeSpace HostDirDiskFreeSpace(int drive) {
  // A drive scan starts with this question: whether the mapped directories
  // are there is checked afresh, not taken from the last second.
  RecheckMappedDrives();
  const HostDrive* found = FindDrive(drive);
  struct statvfs fs;
  if (!found || ::statvfs(found->root.c_str(), &fs) != 0) {
    errorNumber = kDosErrInvalidDrive;
    return {kInvalidDrive, 0, 0, 0};
  }
  uint64_t fragment = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  return DiskSpaceFromCounts(fragment, fs.f_blocks, fs.f_bavail);
}
