// The header, the L1 table and the L2 tables of a QCOW2/QCOW3 image.
#if defined(TALVIKON_HAVE_LIBQCOW)
#include "platform/posix/containers/reader/qcow_cluster_map.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/posix/containers/reader/container_io.h"

namespace {

// Checks a QCOW header and loads its L1 table once, then turns disk offsets into zeros, a file
// position or a refusal that sends the piece to the library. The load sets clusterBits only after
// its checks and the table read succeed, so an early return leaves no map. Lookups fetch L2 tables
// on demand and change the map's cache and clock without a lock, so calls on one map must not
// overlap.
constexpr uint64_t kOffsetBits = 0x00FFFFFFFFFFFE00;  // a table entry's offset
constexpr uint64_t kCompressed = uint64_t{1} << 62;
constexpr uint64_t kZeroCluster = 1;           // version 3: reads as zeros
constexpr uint64_t kMostL1Entries = 1u << 22;  // 32 MiB of table at most

uint64_t Be(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value = value << 8 | p[i];
  return value;
}

bool ReadTable(libbfio_handle_t* io, uint64_t offset, size_t count, std::vector<uint64_t>* out) {
  std::vector<uint8_t> bytes(count * 8);
  if (!ReadIoBytes(io, offset, bytes.data(), bytes.size())) return false;
  out->resize(count);
  for (size_t i = 0; i < count; ++i) (*out)[i] = Be(bytes.data() + i * 8, 8);
  return true;
}

// The L2 table that L1 entry index points to, read when not held; nullptr
// when it cannot be vouched for.
const std::vector<uint64_t>* L2Table(QcowClusterMap& map, libbfio_handle_t* io, uint64_t index) {
  QcowL2Table* slot = &map.l2[0];
  for (QcowL2Table& table : std::span(map.l2).first(map.l2Kept)) {
    if (table.l1Index == index) {
      table.lastUse = ++map.useClock;
      return &table.entries;
    }
    // Empty slots have lastUse 0 and held ones at least 1, so empty ones are filled before the
    // least recently used table is replaced.
    if (table.lastUse < slot->lastUse) slot = &table;
  }
  const uint64_t clusterSize = uint64_t{1} << map.clusterBits;
  uint64_t at = map.l1[index] & kOffsetBits;
  // Marked empty before the read, so a failure cannot leave the slot answering for a table it no
  // longer holds.
  slot->l1Index = UINT64_MAX;
  slot->lastUse = 0;
  if (at % clusterSize != 0 || at + clusterSize > map.fileSize ||
      !ReadTable(io, at, clusterSize / 8, &slot->entries)) {
    return nullptr;
  }
  slot->l1Index = index;
  slot->lastUse = ++map.useClock;
  return &slot->entries;
}

}  // namespace

void LoadQcowClusterMap(libbfio_handle_t* io, uint64_t mediaSize, QcowClusterMap* map) {
  *map = QcowClusterMap{};
  uint8_t h[104] = {};
  size64_t reported = 0;
  if (libbfio_handle_get_size(io, &reported, nullptr) != 1 || !ReadIoBytes(io, 0, h, 72) ||
      std::memcmp(h, "QFI\xfb", 4) != 0) {
    return;
  }
  uint32_t version = static_cast<uint32_t>(Be(h + 4, 4)),
           bits = static_cast<uint32_t>(Be(h + 20, 4));
  if ((version != 2 && version != 3) || bits < 9 || bits > 21) return;
  if (version == 3 && (!ReadIoBytes(io, 0, h, sizeof h) || Be(h + 72, 8) != 0)) return;
  uint64_t backing = Be(h + 8, 8), size = Be(h + 24, 8), crypt = Be(h + 32, 4);
  uint64_t l1Entries = Be(h + 36, 4), l1At = Be(h + 40, 8);
  // With 64 KiB clusters an L2 table has 8192 entries, so one L1 entry covers 512 MiB; the L1
  // table must reach the end of the disk.
  const uint64_t clusterSize = uint64_t{1} << bits;
  // The source is one cluster longer than the file (container_io.h).
  if (backing != 0 || crypt != 0 || size != mediaSize || reported < clusterSize ||
      l1Entries > kMostL1Entries || l1Entries * (clusterSize / 8) * clusterSize < mediaSize) {
    return;
  }
  map->fileSize = reported - clusterSize;
  if (l1At % 8 != 0 || l1At + l1Entries * 8 > map->fileSize ||
      !ReadTable(io, l1At, static_cast<size_t>(l1Entries), &map->l1)) {
    map->l1.clear();
    return;
  }
  map->version = version;
  // The limit below keeps 1 table for 21 bits and 8 for 18; for 16 bits 32 would fit, but the
  // array's size caps them at 16.
  map->clusterBits = bits;
  // An L2 table is a cluster: at most 2 MiB of them are kept.
  map->l2Kept = std::clamp<size_t>((size_t{2} << 20) >> bits, 1, map->l2.size());
}

QcowPiece LocateQcowPiece(QcowClusterMap& map, libbfio_handle_t* io, uint64_t offset,
                          size_t* length, uint64_t* fileOffset) {
  if (map.clusterBits == 0) return QcowPiece::kLibrary;
  const uint64_t clusterSize = uint64_t{1} << map.clusterBits;
  // With 16 cluster bits, offset 0x20012345 is byte 0x2345 of cluster 0x2001, found through L1
  // entry 1 and L2 entry 1.
  uint64_t cluster = offset >> map.clusterBits, within = offset & (clusterSize - 1);
  *length = static_cast<size_t>(std::min<uint64_t>(*length, clusterSize - within));
  uint64_t index = cluster >> (map.clusterBits - 3);
  if (index >= map.l1.size()) return QcowPiece::kLibrary;
  uint64_t l1 = map.l1[index];
  if (l1 & ~(kOffsetBits | uint64_t{1} << 63)) return QcowPiece::kLibrary;
  // Tested before L2Table is called, which would otherwise take offset 0, the file's header, for a
  // table.
  if ((l1 & kOffsetBits) == 0) return QcowPiece::kZeros;
  const std::vector<uint64_t>* table = L2Table(map, io, index);
  if (table == nullptr) return QcowPiece::kLibrary;
  uint64_t entry = (*table)[cluster & (clusterSize / 8 - 1)];
  if (entry & kCompressed) return QcowPiece::kLibrary;
  // Bit 0 counts as known only in version 3, so a version 2 entry with it set goes to the library
  // before the zero test below.
  uint64_t known = kOffsetBits | uint64_t{1} << 63 | (map.version == 3 ? kZeroCluster : 0);
  if (entry & ~known) return QcowPiece::kLibrary;
  uint64_t at = entry & kOffsetBits;
  if ((entry & kZeroCluster) || at == 0) return QcowPiece::kZeros;
  if (at % clusterSize != 0 || at + clusterSize > map.fileSize) return QcowPiece::kLibrary;
  *fileOffset = at + within;
  return QcowPiece::kFile;
}
#endif
