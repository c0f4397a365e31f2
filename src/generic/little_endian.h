// Little-endian fields of on-disk records (FAT and ISO 9660 volumes,
// partition tables, ZIP and ARC headers), read from bytes of any alignment.
// Used by the image readers (src/images) and the archive readers
// (src/archive).
#pragma once
#include <cstdint>

inline uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t Le32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t Le64(const uint8_t* p) {
  return static_cast<uint64_t>(Le32(p)) | static_cast<uint64_t>(Le32(p + 4)) << 32;
}
