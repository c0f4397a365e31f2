// The sparse extent header, grain directory and grain tables of a VMDK.
#if defined(TALVIKON_HAVE_LIBVMDK)
#include "platform/posix/containers/reader/vmdk_grain_map.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/containers/reader/container_io.h"

namespace {

// Parses a sparse extent header and its grain directory once, then maps disk offsets to file
// positions through grain tables read on demand. The load sets grainBytes last, so a header that
// fails a check leaves the map off and lookups return false. Lookups replace cached tables and
// advance the clock without a lock, so calls on one map must not overlap.
constexpr uint32_t kCompressedGrains = 1u << 16;
constexpr uint32_t kMarkers = 1u << 17;
constexpr uint64_t kTableEntries = 512;
constexpr uint64_t kMostTables = 1u << 22;

uint64_t Le(const uint8_t* p, int bytes) {
  uint64_t value = 0;
  for (int i = bytes; i-- > 0;) value = value << 8 | p[i];
  return value;
}

// The grain table at place index of the directory, read when not held;
// nullptr when it is not allocated or cannot be vouched for.
const VmdkGrainTable* Table(VmdkGrainMap& map, libbfio_handle_t* io, uint64_t index) {
  // The scan finds the table or, failing that, the slot used longest ago; a returned pointer holds
  // only until a later call reuses its slot.
  VmdkGrainTable* slot = &map.tables[0];
  for (VmdkGrainTable& table : map.tables) {
    if (table.index == index) {
      table.lastUse = ++map.useClock;
      return &table;
    }
    if (table.lastUse < slot->lastUse) slot = &table;
  }
  uint64_t at = uint64_t{map.directory[index]} * 512;
  uint8_t bytes[kTableEntries * 4];
  // Emptied first, so a failed read leaves no entries filed under the old index, and lastUse 0
  // puts the slot first in line for reuse.
  slot->index = UINT64_MAX;
  slot->lastUse = 0;
  if (at == 0 || at + sizeof bytes > map.fileSize || !ReadIoBytes(io, at, bytes, sizeof bytes))
    return nullptr;
  for (uint64_t i = 0; i < kTableEntries; ++i)
    slot->entries[i] = static_cast<uint32_t>(Le(bytes + i * 4, 4));
  slot->index = index;
  slot->lastUse = ++map.useClock;
  return slot;
}

}  // namespace

void LoadVmdkGrainMap(libbfio_handle_t* io, uint64_t mediaSize, VmdkGrainMap* map) {
  *map = VmdkGrainMap{};
  uint8_t h[512];
  size64_t fileSize = 0;
  if (libbfio_handle_get_size(io, &fileSize, nullptr) != 1 || !ReadIoBytes(io, 0, h, sizeof h) ||
      std::memcmp(h, "KDMV", 4) != 0) {
    return;
  }
  uint64_t version = Le(h + 4, 4), flags = Le(h + 8, 4), capacity = Le(h + 12, 8);
  // The grain size counts 512-byte sectors, so the limits below allow powers of two from 4 KiB to
  // 32 MiB.
  uint64_t grain = Le(h + 20, 8), perTable = Le(h + 44, 4), directoryAt = Le(h + 56, 8) * 512;
  uint64_t compression = Le(h + 77, 2);
  if (version < 1 || version > 3 || (flags & (kCompressedGrains | kMarkers)) || compression != 0 ||
      perTable != kTableEntries || grain < 8 || grain > 65536 || (grain & (grain - 1)) != 0 ||
      capacity > (uint64_t{1} << 52) || capacity * 512 != mediaSize) {
    return;
  }
  // Rounded up so that a last, partly used table counts: 128-sector grains give 65536 sectors a
  // table, so 4194304 sectors need 64 tables and one more sector needs 65.
  uint64_t tables = (capacity + grain * kTableEntries - 1) / (grain * kTableEntries);
  std::vector<uint8_t> bytes(tables * 4);
  if (tables > kMostTables || directoryAt == 0 || directoryAt + bytes.size() > fileSize ||
      !ReadIoBytes(io, directoryAt, bytes.data(), bytes.size())) {
    return;
  }
  map->directory.resize(tables);
  for (uint64_t i = 0; i < tables; ++i)
    map->directory[i] = static_cast<uint32_t>(Le(bytes.data() + i * 4, 4));
  map->fileSize = fileSize;
  map->grainBytes = grain * 512;
}

bool LocateVmdkGrain(VmdkGrainMap& map, libbfio_handle_t* io, uint64_t offset, size_t* length,
                     uint64_t* fileOffset) {
  if (map.grainBytes == 0) return false;
  // With 64 KiB grains, offset 0x2012345 is byte 0x2345 of grain 513, which is entry 1 of the
  // table at directory place 1.
  uint64_t grain = offset / map.grainBytes, within = offset % map.grainBytes;
  *length = static_cast<size_t>(std::min<uint64_t>(*length, map.grainBytes - within));
  if (grain / kTableEntries >= map.directory.size()) return false;
  const VmdkGrainTable* table = Table(map, io, grain / kTableEntries);
  if (table == nullptr) return false;
  uint64_t at = uint64_t{table->entries[grain % kTableEntries]} * 512;
  // 0: not allocated (zeros, or the parent's); sector 1: a zero grain.
  if (at <= 512 || at + map.grainBytes > map.fileSize) return false;
  *fileOffset = at + within;
  return true;
}
#endif
