// ListZipMembers: the walk over a ZIP archive's local file headers, one
// forward pass that reads headers and stored names and seeks over the data.
// Only a streamed member sends it to the central directory or the data
// descriptor for the sizes its header lacks, and a member whose header has
// flag bit 3 beside its sizes to the descriptor it steps over
// (zip_streamed.cpp).
#include <cstdint>

#include "archive/archive_entry.h"
#include "archive/archive_readers.h"
#include "archive/zip_streamed.h"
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

// Sizes of FFFFFFFFh stand in the extra field's ZIP64 record: first the
// uncompressed size, then the compressed size.
bool TakeZip64Sizes(const uint8_t* extra, size_t length, MemberSizes* sizes) {
  uint64_t* const fields[] = {&sizes->uncompressed, &sizes->compressed};
  return TakeZip64Fields(extra, length, fields, 2);
}

// A member whose sizes follow its data is listed with the sizes found for
// it, and the walk goes on behind its data descriptor. When none are found
// it is listed as its local header shows it and the walk ends there.
bool WalkStreamedMember(const char* path, const char* namePart, const char* extension,
                        ZipDirectory* directory, const StreamedMember& member, uint64_t headerSize,
                        uint16_t date, uint16_t time, uint64_t* position) {
  StreamedSizes found;
  if (!FindStreamedSizes(directory, member, &found)) {
    RecordArchiveMember(path, namePart, extension, storedName, headerSize, date, time);
    return false;
  }
  RecordArchiveMember(path, namePart, extension, storedName, found.uncompressed, date, time);
  *position = found.next;
  return DosSeekFromStart(archiveFile, found.next);
}

// One member behind its signature; false when the walk ends here.
bool WalkMember(const char* path, const char* namePart, const char* extension,
                ZipDirectory* directory, uint64_t* position) {
  uint64_t headerOffset = *position;
  uint8_t header[kHeaderRest];
  if (!ReadArchiveBytes(header, sizeof header)) return false;
  uint16_t flags = Le16(header + 2);
  uint16_t time = Le16(header + 6);
  uint16_t date = Le16(header + 8);
  MemberSizes sizes{Le32(header + 14), Le32(header + 18)};
  uint16_t nameLength = Le16(header + 22);
  uint16_t extraLength = Le16(header + 24);
  if (!ReadArchiveBytes(storedName, nameLength)) return false;
  storedName[nameLength] = '\0';
  *position += 4 + kHeaderRest + nameLength;
  uint64_t skip = extraLength;
  bool zip64 = sizes.compressed == kZip64Marker || sizes.uncompressed == kZip64Marker;
  bool sized = true;
  if (zip64) {
    if (!ReadArchiveBytes(extraField, extraLength)) return false;
    *position += extraLength;
    skip = 0;
    sized = TakeZip64Sizes(extraField, extraLength, &sizes);
  }
  if (sized && (flags & kSizesBehindData) && sizes.compressed == 0) {
    StreamedMember member{headerOffset, *position + skip, storedName, nameLength, zip64};
    return WalkStreamedMember(path, namePart, extension, directory, member, sizes.uncompressed,
                              date, time, position);
  }
  RecordArchiveMember(path, namePart, extension, storedName, sizes.uncompressed, date, time);
  if (!sized) return false;  // where the data ends is unknown
  skip += sizes.compressed;
  if (skip > kFarthestPosition - *position) return false;
  *position += skip;
  if (!(flags & kSizesBehindData)) return DosSeekForward(archiveFile, skip);
  // The sizes are repeated in a data descriptor behind the data.
  return FindSizedMemberEnd(*position, sizes.compressed, sizes.uncompressed, zip64, position) &&
         DosSeekFromStart(archiveFile, *position);
}

}  // namespace

void ListZipMembers(const char* path, const char* namePart, const char* extension) {
  if (!OpenArchive(path, namePart, extension, &AuditCounters::zip)) return;
  // The walk ends at the first four bytes that are not a local header: in a
  // whole archive the central directory, which is read only to find where
  // streamed members end.
  ZipDirectory directory;
  uint64_t position = 0;
  uint8_t signature[4];
  while (ReadArchiveBytes(signature, sizeof signature) && Le32(signature) == kLocalSignature &&
         WalkMember(path, namePart, extension, &directory, &position)) {
  }
  CloseArchive();
}
