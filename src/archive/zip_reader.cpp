// ListZipMembers: the walk over a ZIP archive's local file headers, one
// forward pass that reads headers and stored names and seeks over the data.
// Only a streamed member sends it to the central directory or the data
// descriptor for the sizes its header lacks, and a member whose header has
// flag bit 3 beside its sizes to the descriptor it steps over
// (zip_streamed.cpp).
#include <cstdint>

#include "archive/archive_entry.h"
#include "archive/zip_streamed.h"
#include "generic/little_endian.h"
#include "platform/dos.h"

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kHeaderRest = 26;             // offsets 4-29, behind the signature
constexpr uint16_t kSizesBehindData = 0x0008;  // general purpose flag bit 3
// Positions stay below this so a forward seek can never wrap to the front.
constexpr uint64_t kFarthestPosition = INT64_MAX;

// Stored names and extra fields are counted in 16 bits: up to 65,535 bytes.
char storedName[65536];
uint8_t extraField[65536];

struct MemberSizes {
  uint64_t compressed;
  uint64_t uncompressed;
};

// The member as its local header shows it, before the sizes that follow its
// data are known.
MemberHeader Stated(uint64_t size, uint16_t date, uint16_t time, uint32_t crc32) {
  return {storedName, size, date, time, true, crc32};
}

// Sizes of FFFFFFFFh stand in the extra field's ZIP64 record: first the
// uncompressed size, then the compressed size.
bool TakeZip64Sizes(const uint8_t* extra, size_t length, MemberSizes* sizes) {
  uint64_t* const fields[] = {&sizes->uncompressed, &sizes->compressed};
  return TakeZip64Fields(extra, length, fields, 2);
}

// A member whose sizes follow its data is listed with the sizes and CRC-32
// found for it, and the walk goes on behind its data descriptor. When none
// are found it is listed as its local header shows it, without a CRC-32 (the
// header's field stands empty), and the walk ends there.
bool WalkStreamedMember(ArchiveBeingRead& archive, ZipDirectory* directory,
                        const StreamedMember& member, const MemberHeader& stated,
                        uint64_t* position) {
  StreamedSizes found;
  if (!FindStreamedSizes(directory, member, &found)) {
    MemberHeader unsized = stated;
    unsized.crc32Stored = false;
    RecordArchiveMember(archive, unsized);
    return false;
  }
  MemberHeader sized = stated;
  sized.size = found.uncompressed;
  sized.crc32 = found.crc32;
  RecordArchiveMember(archive, sized);
  *position = found.next;
  return DosSeekFromStart(archive.file, found.next);
}

// A member whose header gives its sizes and flag bit 3 too (Info-ZIP's
// stored members written to a pipe, and encrypted members): the descriptor
// behind its data repeats them with the CRC-32, which the member is listed
// with; with a header right behind the data instead, the local header's.
// The walk goes on behind the descriptor, and ends when nothing there fits.
bool WalkDescribedMember(ArchiveBeingRead& archive, MemberHeader stated, const MemberSizes& sizes,
                         bool zip64, uint64_t skip, uint64_t* position) {
  skip += sizes.compressed;
  uint64_t next = 0;
  bool found = skip <= kFarthestPosition - *position &&
               FindSizedMemberEnd(archive, *position + skip, sizes.compressed, sizes.uncompressed,
                                  zip64, &next, &stated.crc32);
  RecordArchiveMember(archive, stated);
  if (!found) return false;
  *position = next;
  return DosSeekFromStart(archive.file, next);
}

// One member behind its signature; false when the walk ends here.
bool WalkMember(ArchiveBeingRead& archive, ZipDirectory* directory, uint64_t* position) {
  uint64_t headerOffset = *position;
  uint8_t header[kHeaderRest];
  if (!ReadArchiveBytes(archive, header, sizeof header)) return false;
  uint16_t flags = Le16(header + 2);
  uint16_t time = Le16(header + 6);
  uint16_t date = Le16(header + 8);
  uint32_t crc32 = Le32(header + 10);
  MemberSizes sizes{Le32(header + 14), Le32(header + 18)};
  uint16_t nameLength = Le16(header + 22);
  uint16_t extraLength = Le16(header + 24);
  if (!ReadArchiveBytes(archive, storedName, nameLength)) return false;
  storedName[nameLength] = '\0';
  *position += 4 + kHeaderRest + nameLength;
  uint64_t skip = extraLength;
  bool zip64 = sizes.compressed == kZip64Marker || sizes.uncompressed == kZip64Marker;
  bool sized = true;
  if (zip64) {
    if (!ReadArchiveBytes(archive, extraField, extraLength)) return false;
    *position += extraLength;
    skip = 0;
    sized = TakeZip64Sizes(extraField, extraLength, &sizes);
  }
  if (sized && (flags & kSizesBehindData) && sizes.compressed == 0) {
    StreamedMember member{headerOffset, *position + skip, storedName, nameLength, zip64};
    return WalkStreamedMember(archive, directory, member,
                              Stated(sizes.uncompressed, date, time, crc32), position);
  }
  if (!(flags & kSizesBehindData) || !sized) {
    RecordArchiveMember(archive, Stated(sizes.uncompressed, date, time, crc32));
    if (!sized) return false;  // where the data ends is unknown
    skip += sizes.compressed;
    if (skip > kFarthestPosition - *position) return false;
    *position += skip;
    return DosSeekForward(archive.file, skip);
  }
  // The sizes are repeated in a data descriptor behind the data, and the
  // CRC-32 with them.
  return WalkDescribedMember(archive, Stated(sizes.uncompressed, date, time, crc32), sizes, zip64,
                             skip, position);
}

}  // namespace

void ListZipMembers(ArchiveBeingRead& archive) {
  // The walk ends at the first four bytes that are not a local header: in a
  // whole archive the central directory, which is read only to find where
  // streamed members end.
  ZipDirectory directory;
  directory.archive = &archive;
  uint64_t position = 0;
  uint8_t signature[4];
  while (ReadArchiveBytes(archive, signature, sizeof signature) &&
         Le32(signature) == kLocalSignature && WalkMember(archive, &directory, &position)) {
  }
}
