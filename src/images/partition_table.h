// The MBR partition table of a hard-disk image: the DOS partitions, primary
// and logical (the chain of EBRs in an extended partition), in the order DOS
// gives them drive letters. Used by the image drives and the partition-table
// fuzz target.
#pragma once
#include <cstdint>
#include <vector>

#include "images/image_source.h"

struct DiskPartition {
  uint8_t type;          // 01h, 04h, 06h, 0Bh, 0Ch or 0Eh
  uint64_t firstSector;  // absolute, in 512-byte sectors
  uint64_t sectorCount;
  bool logical;  // in the extended partition
  // As Linux numbers it: 1-4 the MBR slot; 5 on each partition of the EBR
  // chain in turn, whatever its type.
  uint8_t number;
};

// Partition types DOS gives a letter, and the extended types it follows.
bool IsDosPartitionType(uint8_t type);
bool IsExtendedPartitionType(uint8_t type);

// Most logical drives followed along one EBR chain: the chain is bounded
// however it is linked, a loop included.
constexpr int kLogicalDriveLimit = 24;

// True when sector 0 holds a partition table (55AAh, sane entries) with at
// least one DOS partition; *dosOrder then lists the DOS partitions: the
// first primary DOS partition, the logical drives in chain order, then the
// other primary DOS partitions.
bool ReadPartitionTable(ImageSource* source, std::vector<DiskPartition>* dosOrder);

// The letter order from the primary entries in table order and the logical
// drives in chain order.
std::vector<DiskPartition> DosLetterOrder(const std::vector<DiskPartition>& primaries,
                                          const std::vector<DiskPartition>& logicals);
