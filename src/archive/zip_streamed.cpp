// The sizes of streamed ZIP members. The central directory is found from the
// end record at the end of the file (and the ZIP64 end record its locator
// names) and read forward in step with the walk, an entry matched by its
// local header's offset and stored name. When no end record closes the file
// (a stream cut short), the data behind the member is searched for the data
// descriptor whose compressed size is its distance from the data's start.
// A member with flag bit 3 whose header gives the sizes too is followed by
// a descriptor that repeats them, stepped over to reach the next header.
// Every read stays inside the file and the structure it belongs to; what
// does not fit ends the walk.
#include "archive/zip_streamed.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "archive/archive_entry.h"
#include "generic/little_endian.h"
#include "platform/dos.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kZip64EndSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr size_t kEndSize = 22;
constexpr size_t kLongestComment = 65535;
constexpr size_t kLocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
// A signed descriptor with 64-bit sizes, then the next signature.
constexpr size_t kLongestDescriptor = 24;
constexpr size_t kSearchOverlap = kLongestDescriptor + 4;

// Holds the end of the file, a stretch of the central directory or of the
// data searched for a descriptor; the largest piece asked for at once is the
// end record behind the longest comment.
constexpr size_t kWindowSize = 72 * 1024;
uint8_t window[kWindowSize];

// n bytes of the archive at position at, none of them past limit; null when
// they do not lie inside or cannot be read.
const uint8_t* WindowBytes(ZipDirectory* directory, uint64_t at, uint64_t n, uint64_t limit) {
  if (at > limit || n > limit - at || n > kWindowSize) return nullptr;
  if (at >= directory->windowStart && at - directory->windowStart <= directory->windowLength &&
      n <= directory->windowLength - (at - directory->windowStart))
    return window + (at - directory->windowStart);
  uint64_t length = std::min<uint64_t>(kWindowSize, limit - at);
  directory->windowLength = 0;
  ArchiveBeingRead& archive = *directory->archive;
  if (!DosSeekFromStart(archive.file, at) || !ReadArchiveBytes(archive, window, length))
    return nullptr;
  directory->windowStart = at;
  directory->windowLength = length;
  return window;
}

// Up to n bytes at position at, without disturbing the window; the count read.
size_t ReadAt(const ArchiveBeingRead& archive, uint64_t at, uint8_t* into, size_t n) {
  if (!DosSeekFromStart(archive.file, at)) return 0;
  return DosReadFull(archive.file, into, n);
}

// The end record is the last one whose comment runs exactly to the end of
// the file; a ZIP64 locator just before it names the ZIP64 end record, whose
// sizes then hold. The directory must lie before its end records.
void LookForDirectory(ZipDirectory* directory) {
  directory->state = DirectoryState::kUnreadable;
  uint64_t fileSize = 0;
  if (!DosSeekToEnd(directory->archive->file, &fileSize)) return;
  directory->fileSize = fileSize;
  if (fileSize < kEndSize) return;
  uint64_t tail = std::min<uint64_t>(fileSize, kEndSize + kLongestComment);
  uint64_t tailStart = fileSize - tail;
  const uint8_t* bytes = WindowBytes(directory, tailStart, tail, fileSize);
  if (!bytes) return;
  size_t at = static_cast<size_t>(tail - kEndSize);
  while (Le32(bytes + at) != kEndSignature || Le16(bytes + at + 20) != tail - kEndSize - at) {
    if (at == 0) return;
    --at;
  }
  uint64_t endRecord = tailStart + at;
  uint64_t size = Le32(bytes + at + 12);
  uint64_t offset = Le32(bytes + at + 16);
  uint64_t limit = endRecord;
  directory->state = DirectoryState::kLying;
  if (endRecord >= kLocatorSize) {
    const uint8_t* locator =
        WindowBytes(directory, endRecord - kLocatorSize, kLocatorSize, endRecord);
    if (!locator) return;
    if (Le32(locator) == kZip64LocatorSignature) {
      uint64_t record = Le64(locator + 8);
      const uint8_t* zip64 =
          WindowBytes(directory, record, kZip64EndSize, endRecord - kLocatorSize);
      if (!zip64 || Le32(zip64) != kZip64EndSignature) return;
      size = Le64(zip64 + 40);
      offset = Le64(zip64 + 48);
      limit = record;
    }
  }
  // Markers with no ZIP64 end record to resolve them (Info-ZIP zip -fz
  // writing to a pipe): where the directory lies is not known.
  if (limit == endRecord && (offset == kZip64Marker || size == kZip64Marker)) {
    directory->state = DirectoryState::kUnreadable;
    return;
  }
  if (offset > limit || size > limit - offset) return;
  directory->start = directory->cursor = offset;
  directory->end = offset + size;
  directory->state = DirectoryState::kReadable;
}

struct CentralEntry {
  uint32_t crc;
  uint64_t compressed;
  uint64_t uncompressed;
  uint64_t headerOffset;
  uint64_t nameAt;
  uint16_t nameLength;
};

// The ZIP64 record of a central entry: the uncompressed size, the
// compressed size and the header offset, where they carry the marker.
bool TakeCentralZip64(const uint8_t* extra, size_t length, CentralEntry* entry) {
  uint64_t* const fields[] = {&entry->uncompressed, &entry->compressed, &entry->headerOffset};
  return TakeZip64Fields(extra, length, fields, 3);
}

// The entry at the cursor, which then moves behind it; false at the end of
// the directory or at an entry that is damaged or runs past it.
bool ReadCentralEntry(ZipDirectory* directory, CentralEntry* entry) {
  uint64_t at = directory->cursor;
  const uint8_t* fixed = WindowBytes(directory, at, kCentralSize, directory->end);
  if (!fixed || Le32(fixed) != kCentralSignature) return false;
  entry->crc = Le32(fixed + 16);
  entry->compressed = Le32(fixed + 20);
  entry->uncompressed = Le32(fixed + 24);
  entry->nameLength = Le16(fixed + 28);
  uint16_t extraLength = Le16(fixed + 30);
  uint16_t commentLength = Le16(fixed + 32);
  entry->headerOffset = Le32(fixed + 42);
  entry->nameAt = at + kCentralSize;
  uint64_t entryEnd = entry->nameAt + entry->nameLength + extraLength + commentLength;
  if (entryEnd > directory->end) return false;
  if (entry->compressed == kZip64Marker || entry->uncompressed == kZip64Marker ||
      entry->headerOffset == kZip64Marker) {
    const uint8_t* extra =
        WindowBytes(directory, entry->nameAt + entry->nameLength, extraLength, directory->end);
    if (!extra || !TakeCentralZip64(extra, extraLength, entry)) return false;
  }
  directory->cursor = entryEnd;
  return true;
}

// A data descriptor behind a member's data.
struct Descriptor {
  size_t length;  // of the descriptor itself
  uint32_t crc32;
  uint64_t uncompressed;
};

// The descriptor at bytes in one of its four forms (signed or not, with
// 64-bit or 32-bit sizes) that gives compressed as the compressed size;
// false when the bytes are too few, lack the signature or give another size.
// Tried at every byte of a member's data: the size decides before the other
// fields are read.
inline bool DescriptorAt(const uint8_t* bytes, size_t available, bool signed_, bool wide,
                         uint64_t compressed, Descriptor* found) {
  size_t at = signed_ ? 4 : 0;
  size_t need = at + 4 + (wide ? 16 : 8);
  if (need > available) return false;
  if (signed_ && Le32(bytes) != kDescriptorSignature) return false;
  if ((wide ? Le64(bytes + at + 4) : Le32(bytes + at + 4)) != compressed) return false;
  *found = {need, Le32(bytes + at), wide ? Le64(bytes + at + 12) : Le32(bytes + at + 8)};
  return true;
}

// The length of the descriptor at bytes that repeats the directory's CRC and
// sizes, signed or not, with 64-bit or 32-bit sizes; false when none does.
bool MatchDescriptor(const uint8_t* bytes, size_t available, const CentralEntry& entry,
                     size_t* length) {
  for (bool signed_ : {true, false}) {
    for (bool wide : {true, false}) {
      Descriptor d;
      if (DescriptorAt(bytes, available, signed_, wide, entry.compressed, &d) &&
          d.crc32 == entry.crc && d.uncompressed == entry.uncompressed) {
        *length = d.length;
        return true;
      }
    }
  }
  return false;
}

// The member's entry, found ahead of the cursor; its sizes hold when its
// name is the local header's and, behind its data and before the directory,
// stands its descriptor, the next local header or the directory itself.
bool FromDirectory(ZipDirectory* directory, const StreamedMember& member, StreamedSizes* sizes) {
  CentralEntry entry;
  do {
    if (!ReadCentralEntry(directory, &entry)) return false;
  } while (entry.headerOffset != member.headerOffset);
  if (entry.nameLength != member.nameLength) return false;
  const uint8_t* name = WindowBytes(directory, entry.nameAt, entry.nameLength, directory->end);
  if (!name || std::memcmp(name, member.storedName, entry.nameLength) != 0) return false;
  if (member.dataStart > directory->start || entry.compressed > directory->start - member.dataStart)
    return false;
  uint64_t dataEnd = member.dataStart + entry.compressed;
  uint64_t room = directory->start - dataEnd;
  uint8_t behind[kSearchOverlap];
  size_t got = ReadAt(*directory->archive, dataEnd, behind, sizeof behind);
  size_t length = 0;
  bool described = MatchDescriptor(behind, std::min<uint64_t>(got, room), entry, &length);
  if (!described && room > 0 && !(got >= 4 && Le32(behind) == kLocalSignature)) return false;
  *sizes = {entry.compressed, entry.uncompressed, entry.crc, dataEnd + length};
  return true;
}

// After a descriptor comes the next local header or the central directory,
// or the end of a file cut short, perhaps inside that signature.
bool FollowedByHeader(const uint8_t* bytes, size_t available, bool fileEndsHere) {
  if (available >= 4) return Le32(bytes) == kLocalSignature || Le32(bytes) == kCentralSignature;
  return fileEndsHere && (std::memcmp(bytes, "PK\x03\x04", available) == 0 ||
                          std::memcmp(bytes, "PK\x01\x02", available) == 0);
}

// A descriptor at bytes whose compressed size is distance, the forms with
// the member's own size width tried first.
bool DescriptorHere(const uint8_t* bytes, size_t available, uint64_t distance, bool zip64,
                    bool fileEndsHere, Descriptor* found) {
  for (bool signed_ : {true, false}) {
    for (bool wide : {zip64, !zip64}) {
      Descriptor d;
      if (DescriptorAt(bytes, available, signed_, wide, distance, &d) &&
          FollowedByHeader(bytes + d.length, available - d.length, fileEndsHere)) {
        *found = d;
        return true;
      }
    }
  }
  return false;
}

// The first descriptor behind the data's start that fits; the data is read
// once, in windows that overlap by the longest descriptor and a signature.
bool FromDescriptor(ZipDirectory* directory, const StreamedMember& member, StreamedSizes* sizes) {
  uint64_t fileSize = directory->fileSize;
  uint64_t at = member.dataStart;
  while (at < fileSize) {
    uint64_t length = std::min<uint64_t>(kWindowSize, fileSize - at);
    // Small members follow one another inside what the window holds.
    uint64_t heldEnd = directory->windowStart + directory->windowLength;
    if (at >= directory->windowStart && at < heldEnd &&
        (heldEnd - at >= 2 * kSearchOverlap || heldEnd == fileSize))
      length = heldEnd - at;
    const uint8_t* bytes = WindowBytes(directory, at, length, fileSize);
    if (!bytes) return false;
    bool last = at + length == fileSize;
    size_t stop = static_cast<size_t>(last ? length : length - kSearchOverlap);
    for (size_t i = 0; i < stop; ++i) {
      Descriptor found;
      uint64_t distance = at + i - member.dataStart;
      if (DescriptorHere(bytes + i, static_cast<size_t>(length) - i, distance, member.zip64, last,
                         &found)) {
        *sizes = {distance, found.uncompressed, found.crc32, at + i + found.length};
        return true;
      }
    }
    if (last) break;
    at += stop;
  }
  return false;
}

}  // namespace

bool FindStreamedSizes(ZipDirectory* directory, const StreamedMember& member,
                       StreamedSizes* sizes) {
  if (directory->state == DirectoryState::kNotLooked) LookForDirectory(directory);
  switch (directory->state) {
    case DirectoryState::kReadable:
      if (FromDirectory(directory, member, sizes)) return true;
      directory->state = DirectoryState::kLying;
      return false;
    case DirectoryState::kUnreadable:
      return FromDescriptor(directory, member, sizes);
    default:
      return false;
  }
}

bool FindSizedMemberEnd(ArchiveBeingRead& archive, uint64_t dataEnd, uint64_t compressed,
                        uint64_t uncompressed, bool zip64, uint64_t* next, uint32_t* crc32) {
  uint8_t behind[kSearchOverlap];
  size_t got = ReadAt(archive, dataEnd, behind, sizeof behind);
  bool fileEndsHere = got < sizeof behind;
  if (FollowedByHeader(behind, got, fileEndsHere)) {
    *next = dataEnd;
    return true;
  }
  Descriptor found;
  if (!DescriptorHere(behind, got, compressed, zip64, fileEndsHere, &found) ||
      found.uncompressed != uncompressed)
    return false;
  *next = dataEnd + found.length;
  *crc32 = found.crc32;
  return true;
}

bool TakeZip64Fields(const uint8_t* extra, size_t length, uint64_t* const* fields, size_t count) {
  constexpr uint16_t kZip64Tag = 0x0001;
  size_t at = 0;
  while (at + 4 <= length) {
    uint16_t tag = Le16(extra + at);
    size_t size = Le16(extra + at + 2);
    const uint8_t* data = extra + at + 4;
    at += 4;
    if (size > length - at) return false;
    at += size;
    if (tag != kZip64Tag) continue;
    size_t need = 0;
    for (size_t i = 0; i < count; ++i) need += *fields[i] == kZip64Marker ? 8 : 0;
    if (size < need) return false;  // every field left as it was
    for (size_t i = 0; i < count; ++i) {
      if (*fields[i] != kZip64Marker) continue;
      *fields[i] = Le64(data);
      data += 8;
    }
    return true;
  }
  return false;
}
