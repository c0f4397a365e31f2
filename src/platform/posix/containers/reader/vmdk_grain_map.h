// A monolithic sparse VMDK's grains found by its grain directory and
// tables, beside libvmdk, which costs tens of microseconds for any read. Only
// a file that is one sparse extent holding the whole disk, without
// compressed grains or markers, is mapped; of it, grains allocated in the
// file and lying whole within it are read here. Unallocated grains (zeros,
// or a parent's), zero grains, and every other extent or image are left to
// the library, so their bytes and errors stay the library's. Used by the
// VMDK reader (container_vmdk.cpp).
#pragma once
#define HAVE_LIBBFIO 1
#include <libbfio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct VmdkGrainTable {
  uint64_t index = UINT64_MAX;  // its place in the directory; UINT64_MAX: empty
  uint64_t lastUse = 0;
  std::array<uint32_t, 512> entries{};
};

struct VmdkGrainMap {
  uint64_t grainBytes = 0;  // 0: no map, the library reads everything
  uint64_t fileSize = 0;
  std::vector<uint32_t> directory;        // each grain table's first sector
  std::array<VmdkGrainTable, 16> tables;  // the tables read last
  uint64_t useClock = 0;
};

// The map of the VMDK file that io reads, whose disk is mediaSize bytes; no
// map for the files it leaves alone.
void LoadVmdkGrainMap(libbfio_handle_t* io, uint64_t mediaSize, VmdkGrainMap* map);

// Where the disk's bytes from offset lie in the file, for at most *length
// bytes (cut at the end of the offset's grain): true with *fileOffset, or
// false when the library reads them.
bool LocateVmdkGrain(VmdkGrainMap& map, libbfio_handle_t* io, uint64_t offset, size_t* length,
                     uint64_t* fileOffset);
