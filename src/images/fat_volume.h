// A FAT12, FAT16 or FAT32 volume inside a disk image, read from its on-disk
// structures: the geometry from the boot sector's BPB (or, on 160K-360K
// diskettes without one, from the media byte), directories as DOS entries
// in on-disk order, free space counted from the FAT, and file contents
// along the cluster chain. Every read is bounds-checked and every chain
// bounded by the cluster count, so a damaged image gives what could be read.
// Used by the image drives and the FAT fuzz target.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image_entry.h"
#include "images/image_source.h"
#include "platform/dos.h"

struct FatVolume {
  ImageSource* source = nullptr;
  uint64_t start = 0;  // byte offset of the boot sector in the image
  uint32_t bytesPerSector = 0;
  uint32_t sectorsPerCluster = 0;
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t rootEntries = 0;  // FAT12/16 root directory slots
  uint64_t totalSectors = 0;
  uint32_t sectorsPerFat = 0;
  uint32_t rootCluster = 0;  // FAT32: first cluster of the root
  uint8_t media = 0;
  bool hasBpb = false;
  int fatBits = 0;            // 12, 16 or 32, from the cluster count
  uint32_t clusterCount = 0;  // data clusters, numbered 2 to clusterCount + 1
  uint32_t fatEntries = 0;    // entries the first FAT has room for
  uint32_t clusterBytes = 0;
  uint64_t fatOffset = 0, rootOffset = 0, dataOffset = 0;  // image offsets
};

// The volume whose boot sector is at start, from its BPB; an image whose
// first sector has none is tried as a 160K-360K diskette by its media byte
// (start 0 and small images only). False when neither fits.
bool MountFatVolume(ImageSource* source, uint64_t start, FatVolume* volume);

// The cluster after this one in its chain; 0 at the end of the chain, on a
// bad-cluster mark or on a value outside the volume.
uint32_t NextCluster(const FatVolume& volume, uint32_t cluster);
// Distinct clusters in the chain from start, stopping at its end or where
// it comes back to a cluster it passed (a loop), at most clusterCount.
uint32_t ChainLength(const FatVolume& volume, uint32_t start);

// Most entries read from one directory: a damaged chain cannot make a
// listing larger than DOS's own limit.
constexpr uint32_t kFatDirectoryLimit = 65536;
// The entries of the directory starting at this cluster (0 = the root), in
// on-disk order: deleted entries and long-name slots skipped, 00h ends it.
// A directory entry naming the FAT32 root cluster is given start 0.
void ListFatDirectory(const FatVolume& volume, uint32_t start, std::vector<DosEntry>* entries);

// DOS's Get Disk Free Space answer, free clusters counted from the first FAT.
DiskFreeSpace FatFreeSpace(const FatVolume& volume);

// Where a sequential read stands in a file's chain, so the next read does
// not walk the chain from its start.
struct FatCursor {
  uint32_t index = 0;    // position in the chain
  uint32_t cluster = 0;  // cluster at that position; 0: not yet placed
  bool measured = false;
  uint32_t clusters = 0;  // the chain's distinct clusters, once measured
};
// Up to n bytes of the file from offset, never past its size; fewer where
// its chain ends early or comes back to a cluster it passed (the file ends
// there, so a loop is read once round).
size_t ReadFatFile(const FatVolume& volume, const DosEntry& file, FatCursor* cursor,
                   uint64_t offset, void* out, size_t n);
