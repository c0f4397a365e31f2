// Which mounted file systems are drives, read from a mountinfo text through
// libmount, with removable media told apart through sysfs and bind mounts
// of what another drive shows left out.
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/hostfs/system_libraries.h"

namespace {

const MountLibrary* mountLibrary = nullptr;  // loaded by ClassifyMountTable
const MountLibrary& Lib() { return *mountLibrary; }

const char* const kRemoteTypes[] = {
    "nfs", "nfs4", "cifs",      "smb3",           "smbfs", "sshfs", "fuse.sshfs",  "9p",
    "afs", "ceph", "glusterfs", "fuse.glusterfs", "ncpfs", "davfs", "fuse.rclone", "lustre",
};

bool IsRemoteType(const char* type) {
  for (const char* remote : kRemoteTypes)
    if (std::strcmp(type, remote) == 0) return true;
  return false;
}

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

std::string BaseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool FileSaysOne(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "re");
  if (!file) return false;
  int c = std::fgetc(file);
  std::fclose(file);
  return c == '1';
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A partition's removable flag lives on its parent disk.
bool BlockDeviceRemovable(const std::string& deviceDir) {
  if (!Exists(deviceDir)) return false;
  if (Exists(deviceDir + "/partition")) return FileSaysOne(deviceDir + "/../removable");
  return FileSaysOne(deviceDir + "/removable");
}

bool IsRemovable(libmnt_fs* fs, const std::string& sysRoot) {
  const char* source = Lib().source(fs);
  const char* type = Lib().fstype(fs);
  bool loop = source && StartsWith(source, "/dev/loop");
  if (source && StartsWith(source, "/dev/sr")) return true;  // optical drive
  if (!loop && (std::strcmp(type, "iso9660") == 0 || std::strcmp(type, "udf") == 0)) return true;
  dev_t devno = Lib().devno(fs);
  if (major(devno) != 0) {
    char name[64];
    std::snprintf(name, sizeof name, "/dev/block/%u:%u", major(devno), minor(devno));
    if (Exists(sysRoot + name)) return BlockDeviceRemovable(sysRoot + name);
  }
  if (source && StartsWith(source, "/dev/"))
    return BlockDeviceRemovable(sysRoot + "/class/block/" + BaseName(source));
  return false;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Block-device and network file systems hold user files; pseudo file
// systems, tmpfs and squashfs images do not.
bool HoldsUserFiles(libmnt_fs* fs, bool remote) {
  const char* source = Lib().source(fs);
  const char* type = Lib().fstype(fs);
  if (!type) return false;
  if (remote) return true;
  if (Lib().isPseudofs(fs) || std::strcmp(type, "tmpfs") == 0) return false;
  if (std::strcmp(type, "squashfs") == 0 && source && StartsWith(source, "/dev/loop")) return false;
  if (std::strcmp(type, "zfs") == 0) return true;  // datasets are named pool/dataset
  return source && StartsWith(source, "/dev/");
}

std::vector<MountedVolume> Volumes(libmnt_table* table, const std::string& sysRoot,
                                   const std::string& hostRoot) {
  std::vector<MountedVolume> volumes;
  libmnt_iter* iter = Lib().newIter(MNT_ITER_FORWARD);
  libmnt_fs* fs = nullptr;
  while (iter && Lib().nextFs(table, iter, &fs) == 0) {
    const char* target = Lib().target(fs);
    const char* type = Lib().fstype(fs);
    if (!target || !type) continue;
    bool root = std::strcmp(target, "/") == 0;
    bool remote = Lib().isNetfs(fs) || IsRemoteType(type);
    if (!root && (!HoldsUserFiles(fs, remote) || !IsDirectory(hostRoot + target))) continue;
    const char* source = Lib().source(fs);
    const char* fsRoot = Lib().root(fs);
    MountedVolume volume{target, source ? source : "",  type,           false,
                         remote, fsRoot ? fsRoot : "/", Lib().devno(fs)};
    volume.removable = !root && !remote && IsRemovable(fs, sysRoot);
    // A later mount on the same point hides the earlier one.
    for (auto it = volumes.begin(); it != volumes.end(); ++it)
      if (it->target == volume.target) {
        volumes.erase(it);
        break;
      }
    volumes.push_back(volume);
  }
  Lib().freeIter(iter);
  return volumes;
}

// outer is inner or one of the directories above it.
bool Covers(const std::string& outer, const std::string& inner) {
  if (outer == "/") return true;
  return inner.compare(0, outer.size(), outer) == 0 &&
         (inner.size() == outer.size() || inner[outer.size()] == '/');
}

// A volume whose files another volume shows already: another mount of the
// same file system shows its directory or one above it, and is "/" or
// earlier in the table when both show the same directory.
bool ShownElsewhere(const std::vector<MountedVolume>& volumes, size_t at) {
  const MountedVolume& volume = volumes[at];
  if (volume.target == "/" || volume.device == 0) return false;
  for (size_t other = 0; other < volumes.size(); ++other) {
    const MountedVolume& by = volumes[other];
    if (other == at || by.device != volume.device || !Covers(by.fsRoot, volume.fsRoot)) continue;
    if (by.fsRoot != volume.fsRoot || by.target == "/" || other < at) return true;
  }
  return false;
}

std::vector<MountedVolume> ShownOnce(const std::vector<MountedVolume>& volumes) {
  std::vector<MountedVolume> kept;
  for (size_t at = 0; at < volumes.size(); ++at)
    if (!ShownElsewhere(volumes, at)) kept.push_back(volumes[at]);
  return kept;
}

}  // namespace

std::vector<MountedVolume> ClassifyMountTable(const std::string& mountinfoText,
                                              const std::string& sysRoot,
                                              const std::string& hostRoot) {
  // Without the library no volume is known (the program said why at start).
  mountLibrary = LoadMountLibrary(nullptr);
  if (mountinfoText.empty() || !mountLibrary) return {};
  FILE* stream = fmemopen(const_cast<char*>(mountinfoText.data()), mountinfoText.size(), "r");
  if (!stream) return {};
  libmnt_table* table = Lib().newTable();
  std::vector<MountedVolume> volumes;
  if (table && Lib().parseStream(table, stream, "mountinfo") == 0)
    volumes = ShownOnce(Volumes(table, sysRoot, hostRoot));
  Lib().unrefTable(table);
  std::fclose(stream);
  return volumes;
}

DriveTable DrivesFromMounts(const std::vector<MountedVolume>& volumes) {
  DriveTable drives;
  int nextFixed = 3, nextRemovable = 0;
  for (const MountedVolume& volume : volumes) {
    int index;
    if (volume.target == "/") {
      index = 2;
    } else if (volume.removable) {
      if (nextRemovable > 1) continue;
      index = nextRemovable++;
    } else {
      if (nextFixed > 25) continue;
      index = nextFixed++;
    }
    HostDrive& drive = drives[index];
    drive.exists = true;
    drive.removable = volume.removable;
    drive.remote = volume.remote;
    drive.root = volume.target;
    drive.source = volume.source;
  }
  return drives;
}
