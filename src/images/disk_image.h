// What an image file holds, decided from its content, never its name: a FAT
// volume with no partition table (a diskette when the volume is at most
// 2.88 MB, else a fixed disk), a partitioned hard disk (its DOS partitions
// in DOS's letter order), an ISO 9660 CD, or none of these. Used by the
// image drives (which open the image file) and the fuzz targets.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/image_source.h"
#include "images/image_volume.h"

enum class ImageKind : uint8_t { kNone, kDiskette, kFixedDisk, kPartitionedDisk, kCd };

constexpr uint64_t kLargestDiskette = 2949120;  // 2.88 MB

struct DiskImage {
  std::unique_ptr<ImageSource> source = std::make_unique<ImageSource>();
  ImageKind kind = ImageKind::kNone;
  std::vector<ImageVolume> volumes;  // one; a partitioned disk's in letter order
};

// Decides the kind of the bytes the source holds and mounts its volumes.
void ProbeDiskImage(DiskImage* image);
// "diskette", "fixed disk", "partitioned disk", "CD" or "none".
const char* ImageKindName(ImageKind kind);
