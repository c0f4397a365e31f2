// One volume of a disk image, FAT or ISO 9660, behind one set of calls: the
// directories as DOS entries, free space, and file reads. A partition whose
// contents are not a FAT volume is kept, unreadable, so the drive letters
// after it stay where DOS put them. Used by the image drives.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/fat_volume.h"
#include "platform/posix/image_entry.h"
#include "platform/posix/iso_volume.h"

enum class VolumeFormat : uint8_t { unreadable, fat, iso };

struct ImageVolume {
  VolumeFormat format = VolumeFormat::unreadable;
  FatVolume fat;
  IsoVolume iso;
};

// Directories are named by a key: 0 for the root, otherwise the start of
// the directory (cluster or block) as its entry gives it.
constexpr uint32_t kRootDirectory = 0;
void ListVolumeDirectory(const ImageVolume& volume, uint32_t key, std::vector<DosEntry>* entries);
// The key of the directory an entry names (its start; the root gives 0).
uint32_t DirectoryKey(const ImageVolume& volume, const DosEntry& entry);
// kInvalidDrive in sectorsPerCluster for an unreadable volume.
DiskFreeSpace VolumeFreeSpace(const ImageVolume& volume);

struct VolumeCursor {
  FatCursor fat;
};
size_t ReadVolumeFile(const ImageVolume& volume, const DosEntry& file, VolumeCursor* cursor,
                      uint64_t offset, void* out, size_t n);
