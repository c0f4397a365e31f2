// MBR and EBR chain reading.
#include "images/partition_table.h"

#include "generic/little_endian.h"

namespace {

constexpr uint64_t kSector = 512;

struct TableEntry {
  uint8_t status, type;
  uint32_t first, count;
};

// The four entries of a table sector; false without the 55AAh mark or with
// a status byte other than 00h or 80h.
bool ReadTable(ImageSource* source, uint64_t sector, TableEntry entries[4]) {
  uint8_t s[512];
  if (sector > UINT64_MAX / kSector || !ReadImageExact(source, sector * kSector, s, sizeof s))
    return false;
  if (s[510] != 0x55 || s[511] != 0xAA) return false;
  for (int i = 0; i < 4; ++i) {
    const uint8_t* e = s + 0x1BE + 16 * i;
    entries[i] = {e[0], e[4], Le32(e + 8), Le32(e + 12)};
    if (entries[i].status != 0 && entries[i].status != 0x80) return false;
  }
  return true;
}

// Linux's own extended types: links between EBRs, never partitions.
bool IsLinkType(uint8_t type) { return IsExtendedPartitionType(type) || type == 0x85; }

// Logical drives along the chain of an extended partition.
void FollowChain(ImageSource* source, uint64_t extendedStart, std::vector<DiskPartition>* out) {
  uint64_t ebr = extendedStart;
  std::vector<uint64_t> seen;
  int number = 5;
  for (int n = 0; n < kLogicalDriveLimit; ++n) {
    for (uint64_t earlier : seen)
      if (earlier == ebr) return;  // the chain comes back: a loop
    seen.push_back(ebr);
    TableEntry e[4];
    if (!ReadTable(source, ebr, e)) return;
    if (IsDosPartitionType(e[0].type) && e[0].count != 0)
      out->push_back({e[0].type, ebr + e[0].first, e[0].count, true, static_cast<uint8_t>(number)});
    for (const TableEntry& entry : e)
      if (entry.count != 0 && !IsLinkType(entry.type)) ++number;
    // The next EBR is addressed from the start of the extended partition.
    if (!IsExtendedPartitionType(e[1].type) || e[1].first == 0) return;
    ebr = extendedStart + e[1].first;
  }
}

}  // namespace

bool IsDosPartitionType(uint8_t type) {
  return type == 0x01 || type == 0x04 || type == 0x06 || type == 0x0B || type == 0x0C ||
         type == 0x0E;
}

bool IsExtendedPartitionType(uint8_t type) { return type == 0x05 || type == 0x0F; }

std::vector<DiskPartition> DosLetterOrder(const std::vector<DiskPartition>& primaries,
                                          const std::vector<DiskPartition>& logicals) {
  std::vector<DiskPartition> order;
  if (!primaries.empty()) order.push_back(primaries.front());
  order.insert(order.end(), logicals.begin(), logicals.end());
  if (primaries.size() > 1) order.insert(order.end(), primaries.begin() + 1, primaries.end());
  return order;
}

bool ReadPartitionTable(ImageSource* source, std::vector<DiskPartition>* dosOrder) {
  dosOrder->clear();
  TableEntry e[4];
  if (!ReadTable(source, 0, e)) return false;
  std::vector<DiskPartition> primaries, logicals;
  bool extendedSeen = false;
  for (int slot = 0; slot < 4; ++slot) {
    const TableEntry& entry = e[slot];
    if (entry.count == 0) continue;
    if (IsDosPartitionType(entry.type))
      primaries.push_back(
          {entry.type, entry.first, entry.count, false, static_cast<uint8_t>(slot + 1)});
    // DOS follows the first extended partition of a table only.
    if (IsExtendedPartitionType(entry.type) && !extendedSeen && entry.first != 0) {
      extendedSeen = true;
      FollowChain(source, entry.first, &logicals);
    }
  }
  *dosOrder = DosLetterOrder(primaries, logicals);
  return !dosOrder->empty();
}
