// Drive letters on the host: the mount table or the TALVIKON_DRIVES map
// turned into drives A: to Z:, and the volume labels of their roots. Used by
// the DOS drive services, the DOS view of directories and path resolution.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

struct HostDrive {
  bool exists = false;      // the letter is in use and its directory is there
  bool removable = false;   // IOCTL 4408h answers AL = 0
  bool remote = false;      // IOCTL 4409h sets DX bit 12
  std::string root;         // host directory of the drive's root, no trailing slash but "/"
  std::string source;       // device or share mounted there; empty for the drive map
  bool labelKnown = false;  // label below is final (given by the map, or looked up)
  std::string label;        // DOS label text: upper case, at most 11 characters
  bool mediaGiven = false;  // the map said ",removable" or ",fixed" (an image's own kind yields)
  bool labelGiven = false;  // the map said ",label=" (it replaces an image's own label)
};
using DriveTable = std::array<HostDrive, 26>;  // index 0 = A:

// One line of the mount table that holds user files.
struct MountedVolume {
  std::string target;
  std::string source;
  std::string fsType;
  bool removable = false;
  bool remote = false;
  std::string fsRoot = "/";  // the directory of its file system mounted there
  uint64_t device = 0;       // the file system's device number, 0 when unknown
};

// The volumes of a mountinfo text that can be drives, in table order; a
// mount that shows part of a file system another volume shows whole or in
// a larger part (a bind mount), or the same part again later in the table,
// is left out, so that every file is on one drive only. sysRoot
// stands for /sys and hostRoot is put before mount points when they are
// checked for being directories ("" on the live system).
std::vector<MountedVolume> ClassifyMountTable(const std::string& mountinfoText,
                                              const std::string& sysRoot,
                                              const std::string& hostRoot);
// C: for "/", A: and B: for the first two removable media, D: onwards for the rest.
DriveTable DrivesFromMounts(const std::vector<MountedVolume>& volumes);

// Parses a TALVIKON_DRIVES value. On a malformed map returns false with a
// one-line description of the bad entry in *problem.
bool ParseDriveMap(const std::string& text, DriveTable* table, std::string* problem);
// A well-formed map's entries as typed, each with its letter (0 = A:), in
// the map's order.
struct DriveMapEntry {
  int index;
  std::string text;
};
std::vector<DriveMapEntry> DriveMapEntries(const std::string& text);
constexpr const char* kDriveMapVariable = "TALVIKON_DRIVES";
constexpr const char* kDriveMapOption = "talvikon: option '--drives'";

// The mapped drives' directories are looked for again at the next lookup.
void RecheckMappedDrives();
// Control characters shown as '?', so that a message naming the text is one
// clean line.
std::string OneLine(std::string text);

// The drive as it stands now (1 = A:, 0 = the current drive); nullptr when
// the letter is not in use or its directory is missing. Valid until the next
// lookup.
const HostDrive* FindDrive(int drive);
// The drive whose root is this host directory, or nullptr; its label is
// looked up on the first call.
const HostDrive* DriveRootedAt(const std::string& hostDir);

// Label text in DOS form: upper case, characters DOS does not allow in a
// label made '_', cut to 11.
std::string DosLabelText(const std::string& hostLabel);
// The file system label of a device from libblkid or /dev/disk/by-label; ""
// when the host does not know one.
std::string HostVolumeLabel(const std::string& device);
// The label that libblkid finds in the file system on a device or image.
std::string ProbedVolumeLabel(const std::string& device);

// Lexical clean-up of an absolute host path: no "//", "." or "..", no
// trailing slash except for "/".
std::string NormalHostPath(const std::string& path);

// The Get Disk Free Space answer for statvfs figures: 512-byte sectors,
// clusters of one fragment, counts above 32 bits folded into larger clusters.
DiskFreeSpace DiskSpaceFromCounts(uint64_t fragmentSize, uint64_t blocks, uint64_t available);
