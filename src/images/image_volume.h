// One volume of a disk image, FAT or ISO 9660, behind one set of calls: the
// directories as DOS entries, free space, and file reads. A partition whose
// contents are not a FAT volume is kept, unreadable, so the drive letters
// after it stay where DOS put them. Used by the image drives.
#pragma once
#include <cstdint>
#include <vector>

#include "images/fat_volume.h"
#include "images/image_entry.h"
#include "images/iso_volume.h"
#include "platform/dos.h"

enum class VolumeFormat : uint8_t { kUnreadable, kFat, kIso };

struct ImageVolume {
  VolumeFormat format = VolumeFormat::kUnreadable;
  // The partition as Linux numbers it: 1-4 its slot in the MBR, 5 on the
  // logical drives in chain order; 0 on a disk without a partition table.
  uint8_t partition = 0;
  FatVolume fat;
  IsoVolume iso;
};

// Directories are named by a key: 0 for the root, otherwise the start of
// the directory (cluster or block) as its entry gives it. On ISO 9660 the
// entry's record also gives the directory's length; the root's comes from
// the volume descriptor.
constexpr uint32_t kRootDirectory = 0;
struct VolumeDirectory {
  uint32_t key = kRootDirectory;
  uint32_t length = 0;  // ISO 9660 only
};
void ListVolumeDirectory(const ImageVolume& volume, VolumeDirectory directory,
                         std::vector<DosEntry>* entries);
// The directory an entry names (the root gives key 0).
VolumeDirectory DirectoryOf(const ImageVolume& volume, const DosEntry& entry);
// kInvalidDrive in sectorsPerCluster for an unreadable volume.
DiskFreeSpace VolumeFreeSpace(const ImageVolume& volume);

struct VolumeCursor {
  FatCursor fat;
};
size_t ReadVolumeFile(const ImageVolume& volume, const DosEntry& file, VolumeCursor* cursor,
                      uint64_t offset, void* out, size_t n);
