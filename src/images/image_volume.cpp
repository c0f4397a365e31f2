// FAT or ISO 9660, chosen by the volume's format.
#include "images/image_volume.h"

void ListVolumeDirectory(const ImageVolume& volume, VolumeDirectory directory,
                         std::vector<DosEntry>* entries) {
  // Cleared before the format is looked at, so an unreadable volume gives an empty list and not
  // the caller's earlier entries.
  entries->clear();
  if (volume.format == VolumeFormat::kFat) ListFatDirectory(volume.fat, directory.key, entries);
  if (volume.format != VolumeFormat::kIso) return;
  if (directory.key == kRootDirectory)
    ListIsoDirectory(volume.iso, volume.iso.rootExtent, volume.iso.rootLength, entries);
  else
    ListIsoDirectory(volume.iso, directory.key, directory.length, entries);
}

VolumeDirectory DirectoryOf(const ImageVolume& volume, const DosEntry& entry) {
  if (volume.format != VolumeFormat::kIso) return {entry.start, 0};
  // An ISO root has a block number of its own; turning it into key 0 lets ResolveVolumePath, whose
  // passed list begins with that key, refuse an entry leading back to the root.
  if (entry.start == volume.iso.rootExtent) return {kRootDirectory, volume.iso.rootLength};
  return {entry.start, entry.size};
}

DiskFreeSpace VolumeFreeSpace(const ImageVolume& volume) {
  if (volume.format == VolumeFormat::kFat) return FatFreeSpace(volume.fat);
  if (volume.format == VolumeFormat::kIso) return IsoFreeSpace(volume.iso);
  return {kInvalidDrive, 0, 0, 0};
}

// The cursor serves FAT alone, where a position is found by following the chain; an ISO file lies
// in one run, so its offset is simply added to its start.
size_t ReadVolumeFile(const ImageVolume& volume, const DosEntry& file, VolumeCursor* cursor,
                      uint64_t offset, void* out, size_t n) {
  if (volume.format == VolumeFormat::kFat)
    return ReadFatFile(volume.fat, file, &cursor->fat, offset, out, n);
  if (volume.format == VolumeFormat::kIso) return ReadIsoFile(volume.iso, file, offset, out, n);
  return 0;
}
