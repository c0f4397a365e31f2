// An ISO 9660 CD image as DOS saw it through its CD-ROM extension: the
// primary volume descriptor's directories (never the Joliet or Rock Ridge
// names), names without the version and a trailing dot, the recorded local
// date and time (the offset from GMT not applied), files read-only,
// directories 10h, the existence bit as hidden. Every read is
// bounds-checked. Used by the image drives and the ISO fuzz target.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image_entry.h"
#include "images/image_source.h"
#include "platform/dos.h"

struct IsoVolume {
  ImageSource* source = nullptr;
  uint32_t blockSize = 0;     // logical block size, 2048 on every CD
  uint32_t volumeBlocks = 0;  // volume space size
  uint32_t rootExtent = 0;    // first block of the root directory
  uint32_t rootLength = 0;    // its data length, from the volume descriptor
  char label[13] = {};        // the volume identifier as a DOS label entry name
  uint16_t labelDate = 0, labelTime = 0;
};

// True when the image holds a primary volume descriptor (CD001 at 32 KiB).
bool MountIsoVolume(ImageSource* source, IsoVolume* volume);

// Most entries read from one directory, and its largest size read.
constexpr uint32_t kIsoDirectoryLimit = 65536;
constexpr uint32_t kIsoDirectoryBytes = 16 << 20;
// The entries of the directory whose records start at this block, in
// recorded order, read no further than the data length of the record that
// names it (nor than its own "." record's). The root has the label entry
// first and no "." or ".."; a subdirectory begins with its "." and "..".
void ListIsoDirectory(const IsoVolume& volume, uint32_t extent, uint32_t recorded,
                      std::vector<DosEntry>* entries);

// Capacity the volume's size in 2048-byte clusters of 4 sectors, none free.
DiskFreeSpace IsoFreeSpace(const IsoVolume& volume);

// Up to n bytes of the file from offset, never past its size.
size_t ReadIsoFile(const IsoVolume& volume, const DosEntry& file, uint64_t offset, void* out,
                   size_t n);
