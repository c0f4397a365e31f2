// The fuzzing step the disk-image targets share: the input as an image in
// memory, every directory walked (never an ancestor again), every file
// read, and the promises every image must keep, checked after the input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_require.h"
#include "platform/posix/disk_image.h"

struct ImageWalk {
  int directories = 0;
  std::vector<uint32_t> path;  // keys of the directories being walked
};

inline bool SameEntries(const std::vector<DosEntry>& a, const std::vector<DosEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::strcmp(a[i].name, b[i].name) != 0 || a[i].attribute != b[i].attribute ||
        a[i].date != b[i].date || a[i].time != b[i].time || a[i].size != b[i].size ||
        a[i].start != b[i].start)
      return false;
  return true;
}

inline void WalkVolume(const ImageVolume& volume, VolumeDirectory directory, ImageWalk* walk) {
  uint32_t key = directory.key;
  if (++walk->directories > 200) return;  // enough for one input
  for (uint32_t earlier : walk->path)
    if (earlier == key) return;
  std::vector<DosEntry> entries, again;
  ListVolumeDirectory(volume, directory, &entries);
  ListVolumeDirectory(volume, directory, &again);
  Require(SameEntries(entries, again), "a directory lists the same entries every time");
  Require(entries.size() <= kFatDirectoryLimit + 1, "a listing is bounded");
  walk->path.push_back(key);
  for (const DosEntry& e : entries) {
    Require(std::memchr(e.name, '\0', sizeof e.name) != nullptr, "names are terminated");
    Require((e.attribute & 0x3F) != 0x0F || volume.format != VolumeFormat::fat,
            "long-name slots are never entries");
    if (e.name[0] == '.') continue;
    if (e.attribute & kAttrDirectory) {
      WalkVolume(volume, DirectoryOf(volume, e), walk);
      continue;
    }
    VolumeCursor cursor;
    uint8_t piece[8192];
    uint64_t total = 0;
    for (int reads = 0; reads < 64; ++reads) {
      size_t got = ReadVolumeFile(volume, e, &cursor, total, piece, sizeof piece);
      Require(got <= sizeof piece, "a read fits its buffer");
      if (got == 0) break;
      total += got;
    }
    Require(total <= e.size, "a file never reads past its size");
  }
  walk->path.pop_back();
}

inline void CheckVolume(const ImageVolume& volume) {
  DiskFreeSpace space = VolumeFreeSpace(volume);
  if (volume.format == VolumeFormat::unreadable) {
    Require(space.sectorsPerCluster == kInvalidDrive, "an unreadable volume is an invalid drive");
    return;
  }
  Require(space.freeClusters <= space.totalClusters, "free space within the capacity");
  if (volume.format == VolumeFormat::iso)
    Require(space.freeClusters == 0 && space.sectorsPerCluster == 4, "a CD has no free space");
  if (volume.format == VolumeFormat::fat) {
    Require(space.totalClusters == volume.fat.clusterCount, "capacity is the cluster count");
    Require(ChainLength(volume.fat, volume.fat.rootCluster) <= volume.fat.clusterCount,
            "chains are bounded by the cluster count");
  }
  ImageWalk walk;
  WalkVolume(volume, {}, &walk);
}

inline void FuzzImage(const uint8_t* data, size_t size) {
  DiskImage image;
  UseImageMemory(data, size, image.source.get());
  ProbeDiskImage(&image);
  Require(image.kind != ImageKind::none || image.volumes.empty(), "no volumes in a non-image");
  Require(image.volumes.size() <= 4 + 24, "at most the primaries and one chain of logicals");
  for (const ImageVolume& volume : image.volumes) CheckVolume(volume);
}
