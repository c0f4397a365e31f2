// A dynamic VHD's data found by its block allocation table, beside libvhdi.
// The library reads a block sector by sector, looking each sector up in a
// list that grows with the sector's place in the block (a 16 KiB read near
// the end of a 2 MiB block costs it almost a millisecond), so pieces of
// blocks whose every sector is present are read here with one read of the
// file, and unallocated blocks read as zeros. Every other piece (a block
// with a sector marked absent, data past the end of the file, anything the
// map cannot vouch for) is left to the library, so its bytes and its errors
// stay the library's. Used by the VHD reader (container_vhdi.cpp).
#pragma once
#define HAVE_LIBBFIO 1
#include <libbfio.h>

#include <cstdint>
#include <vector>

#include "platform/posix/containers/reader/container_io.h"

struct VhdBlockMap {
  uint32_t blockSize = 0;        // 0: no map, the library reads everything
  uint32_t bitmapBytes = 0;      // the sector bitmap before each block's data
  std::vector<uint32_t> table;   // each block's first sector in the file
  std::vector<uint8_t> checked;  // per block: 0 not yet, 1 read here, 2 by the library
  uint64_t fileSize = 0;
  std::vector<uint8_t> bitmap;
};

// The map of the dynamic VHD that io reads, whose disk is mediaSize bytes;
// no map (blockSize 0) for any other kind, or a header it cannot vouch for.
void LoadVhdBlockMap(libbfio_handle_t* io, uint64_t mediaSize, VhdBlockMap* map);

using VhdPiece = MappedPiece;
// Where the disk's bytes from offset lie, for at most *length bytes (cut at
// the end of the offset's block): zeros, the file from *fileOffset on, or
// the library's to read.
VhdPiece LocateVhdPiece(VhdBlockMap& map, libbfio_handle_t* io, uint64_t offset, size_t* length,
                        uint64_t* fileOffset);
