// Kind detection. The boot sector's BPB is looked at first: mformat writes
// a partition entry at 1BEh of a diskette image, so bytes there do not make
// a partitioned disk.
#include "images/disk_image.h"

#include "images/partition_table.h"

namespace {

ImageVolume FatVolumeAt(ImageSource* source, uint64_t start) {
  ImageVolume volume;
  if (MountFatVolume(source, start, &volume.fat)) volume.format = VolumeFormat::kFat;
  return volume;
}

}  // namespace

void ProbeDiskImage(DiskImage* image) {
  ImageSource* source = image->source.get();
  image->volumes.clear();
  image->kind = ImageKind::kNone;
  ImageVolume volume;
  std::vector<DiskPartition> partitions;
  if (MountFatVolume(source, 0, &volume.fat)) {
    // Checked before the partition table, which mformat writes on diskettes
    // too. With a BPB, the size the volume says it has: a truncated diskette
    // image stays a diskette. Without one, a 160K-360K diskette known by its
    // media byte.
    const FatVolume& fat = volume.fat;
    volume.format = VolumeFormat::kFat;
    image->kind = !fat.hasBpb || fat.totalSectors * fat.bytesPerSector <= kLargestDiskette
                      ? ImageKind::kDiskette
                      : ImageKind::kFixedDisk;
    image->volumes.push_back(volume);
  } else if (MountIsoVolume(source, &volume.iso)) {
    volume.format = VolumeFormat::kIso;
    image->kind = ImageKind::kCd;
    image->volumes.push_back(volume);
  } else if (ReadPartitionTable(source, &partitions)) {
    image->kind = ImageKind::kPartitionedDisk;
    for (const DiskPartition& p : partitions) {
      image->volumes.push_back(FatVolumeAt(source, p.firstSector * 512));
      image->volumes.back().partition = p.number;
    }
  }
}

const char* ImageKindName(ImageKind kind) {
  switch (kind) {
    case ImageKind::kDiskette:
      return "diskette";
    case ImageKind::kFixedDisk:
      return "fixed disk";
    case ImageKind::kPartitionedDisk:
      return "partitioned disk";
    case ImageKind::kCd:
      return "CD";
    case ImageKind::kNone:
      break;
  }
  return "none";
}
