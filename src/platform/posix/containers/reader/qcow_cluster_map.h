// A QCOW2/QCOW3 image's data clusters found by its L1 and L2 tables, beside
// libqcow, which costs about 30 us for any read however small (it reads and
// clears a whole cluster each time), where one read of the file costs a few.
// Only images without a backing file, encryption or incompatible features
// are mapped; of them, clusters that are unallocated or marked zero read as
// zeros and plain clusters lying whole within the file are read here.
// Compressed clusters, clusters cut off by the end of the file and entries
// with bits the map does not know are left to the library, as is every
// other image, so their bytes and errors stay the library's. Used by the
// QCOW reader (container_qcow.cpp).
#pragma once
#define HAVE_LIBBFIO 1
#include <libbfio.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/posix/containers/reader/container_io.h"

struct QcowL2Table {
  uint64_t l1Index = UINT64_MAX;  // UINT64_MAX: empty
  uint64_t lastUse = 0;
  std::vector<uint64_t> entries;
};

struct QcowClusterMap {
  uint32_t clusterBits = 0;  // 0: no map, the library reads everything
  uint32_t version = 0;
  uint64_t fileSize = 0;  // the file's real size
  std::vector<uint64_t> l1;
  std::array<QcowL2Table, 16> l2;  // the tables read last
  size_t l2Kept = 0;               // how many of them may be kept
  uint64_t useClock = 0;
};

// The map of the image io reads (padded by one cluster, container_io.h),
// whose disk is mediaSize bytes; no map for the images it leaves alone.
void LoadQcowClusterMap(libbfio_handle_t* io, uint64_t mediaSize, QcowClusterMap* map);

using QcowPiece = MappedPiece;
// Where the disk's bytes from offset lie, for at most *length bytes (cut at
// the end of the offset's cluster): zeros, the file from *fileOffset on, or
// the library's to read.
QcowPiece LocateQcowPiece(QcowClusterMap& map, libbfio_handle_t* io, uint64_t offset,
                          size_t* length, uint64_t* fileOffset);
