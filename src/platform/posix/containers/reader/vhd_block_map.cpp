// The block allocation table of a dynamic VHD: its footer's copy at the
// start of the file, the dynamic disk header it points to, the table, and
// each block's sector bitmap when the block is first read.
#if defined(TALVIKON_HAVE_LIBVHDI)
#include "platform/posix/containers/reader/vhd_block_map.h"

#include <algorithm>
#include <cstring>

#include "platform/posix/containers/reader/container_io.h"

namespace {

constexpr uint32_t kDiskTypeDynamic = 3;
constexpr uint32_t kNoBlock = 0xFFFFFFFF;
constexpr uint64_t kMostBlocks = uint64_t{1} << 22;  // 16 MiB of table at most

uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
uint64_t Be64(const uint8_t* p) { return uint64_t{Be32(p)} << 32 | Be32(p + 4); }

// True when the first sectors bits of the bitmap are all set.
bool AllPresent(const std::vector<uint8_t>& bitmap, uint32_t sectors) {
  uint32_t full = sectors / 8;
  for (uint32_t i = 0; i < full; ++i) {
    if (bitmap[i] != 0xFF) return false;
  }
  uint32_t rest = sectors % 8;
  return rest == 0 || static_cast<uint32_t>(bitmap[full] >> (8 - rest)) == (1u << rest) - 1;
}

// Whether block number's data is read here, from its bitmap and place.
uint8_t CheckBlock(VhdBlockMap& map, libbfio_handle_t* io, uint64_t number) {
  uint64_t start = uint64_t{map.table[number]} * 512;
  if (start + map.bitmapBytes + map.blockSize > map.fileSize) return 2;
  if (!ReadIoBytes(io, start, map.bitmap.data(), map.bitmapBytes)) return 2;
  return AllPresent(map.bitmap, map.blockSize / 512) ? 1 : 2;
}

}  // namespace

void LoadVhdBlockMap(libbfio_handle_t* io, uint64_t mediaSize, VhdBlockMap* map) {
  *map = VhdBlockMap{};
  uint8_t footer[512], header[1024];
  size64_t fileSize = 0;
  if (libbfio_handle_get_size(io, &fileSize, nullptr) != 1 ||
      !ReadIoBytes(io, 0, footer, sizeof footer) || std::memcmp(footer, "conectix", 8) != 0 ||
      Be32(footer + 60) != kDiskTypeDynamic || Be64(footer + 48) != mediaSize) {
    return;
  }
  uint64_t headerAt = Be64(footer + 16);
  if (headerAt > fileSize || !ReadIoBytes(io, headerAt, header, sizeof header) ||
      std::memcmp(header, "cxsparse", 8) != 0) {
    return;
  }
  uint64_t tableAt = Be64(header + 16);
  uint32_t entries = Be32(header + 28), blockSize = Be32(header + 32);
  if (blockSize < 512 || blockSize % 512 != 0 || blockSize > (uint32_t{1} << 28) ||
      entries > kMostBlocks || uint64_t{entries} * blockSize < mediaSize) {
    return;
  }
  std::vector<uint8_t> table(uint64_t{entries} * 4);
  if (tableAt > fileSize || !ReadIoBytes(io, tableAt, table.data(), table.size())) return;
  map->table.resize(entries);
  for (uint32_t i = 0; i < entries; ++i) map->table[i] = Be32(table.data() + uint64_t{i} * 4);
  map->checked.assign(entries, 0);
  map->bitmapBytes = (blockSize / 512 / 8 + 511) / 512 * 512;
  map->bitmap.resize(map->bitmapBytes);
  map->fileSize = fileSize;
  map->blockSize = blockSize;
}

VhdPiece LocateVhdPiece(VhdBlockMap& map, libbfio_handle_t* io, uint64_t offset, size_t* length,
                        uint64_t* fileOffset) {
  if (map.blockSize == 0) return VhdPiece::kLibrary;
  uint64_t number = offset / map.blockSize;
  uint32_t within = static_cast<uint32_t>(offset % map.blockSize);
  *length = static_cast<size_t>(std::min<uint64_t>(*length, map.blockSize - within));
  if (number >= map.table.size()) return VhdPiece::kLibrary;
  if (map.table[number] == kNoBlock) return VhdPiece::kZeros;
  if (map.checked[number] == 0) map.checked[number] = CheckBlock(map, io, number);
  if (map.checked[number] != 1) return VhdPiece::kLibrary;
  *fileOffset = uint64_t{map.table[number]} * 512 + map.bitmapBytes + within;
  return VhdPiece::kFile;
}
#endif
