// ListArcMembers: the walk over the chain of ARC member headers, which PAK
// archives share.
#include <cstdint>
#include <cstring>

#include "archive/archive_entry.h"
#include "generic/little_endian.h"
#include "platform/dos.h"

namespace {

constexpr uint8_t kMarker = 0x1A;
constexpr uint8_t kEndOfArchive = 0;
constexpr size_t kNameField = 13;
constexpr size_t kSizesField = 14;  // compressed size, date, time, CRC-16, uncompressed size

// One member header behind its marker and type; false when the walk ends.
bool WalkMember(ArchiveBeingRead& archive) {
  char nameField[kNameField];
  uint8_t sizes[kSizesField];
  if (!ReadArchiveBytes(archive, nameField, sizeof nameField)) return false;
  if (!ReadArchiveBytes(archive, sizes, sizeof sizes)) return false;
  // Archivers may leave garbage behind the zero byte, or write none at all.
  char storedName[kNameField + 1];
  const void* end = std::memchr(nameField, '\0', sizeof nameField);
  size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - nameField) : kNameField;
  std::memcpy(storedName, nameField, length);
  storedName[length] = '\0';
  uint32_t compressed = Le32(sizes);
  // The CRC-16 behind the time is no CRC-32: ARC stores none.
  RecordArchiveMember(archive, {.storedName = storedName,
                                .size = Le32(sizes + 10),
                                .date = Le16(sizes + 4),
                                .time = Le16(sizes + 6),
                                .crc32Stored = false,
                                .crc32 = 0});
  return DosSeekForward(archive.file, compressed);
}

}  // namespace

// Ends at a marker other than 1Ah or at the end header 1Ah 00h; nothing
// behind the end header is read. Old type 1 headers, which lack the
// uncompressed size, are read with the same 29 bytes as the others.
void ListArcMembers(ArchiveBeingRead& archive) {
  uint8_t start[2];
  while (ReadArchiveBytes(archive, start, sizeof start) && start[0] == kMarker &&
         start[1] != kEndOfArchive && WalkMember(archive)) {
  }
}
