// Streamed ZIP members: a local header with flag bit 3 and a compressed size
// of 0 leaves the sizes to a data descriptor behind the data, so the walk
// cannot see where the next header starts. Their real sizes come from the
// central directory or, when that cannot be read, from the descriptor.
// With the sizes in its header as well, a member's descriptor still stands
// between its data and the next header. Used only by the ZIP reader.
#pragma once
#include <cstddef>
#include <cstdint>

struct ArchiveBeingRead;  // archive/archive_entry.h

// A size or offset field of FFFFFFFFh stands in the extra field's ZIP64
// record (tag 0001h).
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
// Each of the count fields that holds the marker, in the record's order
// (uncompressed size, compressed size, header offset), takes its 64-bit
// value from the record. False, with every field as it was, when the
// record is missing or too short.
bool TakeZip64Fields(const uint8_t* extra, size_t length, uint64_t* const* fields, size_t count);

// What the walk has learnt of one archive's central directory. It is looked
// for at the first streamed member only and read in one forward pass in step
// with the walk; an archive without streamed members never touches it.
enum class DirectoryState : uint8_t {
  kNotLooked,   // no streamed member yet
  kReadable,    // its bytes lie between start and end
  kUnreadable,  // no end record at the end of the file: a stream cut short
  kLying,       // it cannot describe this archive
};
struct ZipDirectory {
  DirectoryState state = DirectoryState::kNotLooked;
  ArchiveBeingRead* archive = nullptr;  // the archive the walk reads
  uint64_t fileSize = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t cursor = 0;  // the next entry to read
  // The part of the file held in the reader's window.
  uint64_t windowStart = 0;
  uint64_t windowLength = 0;
};

// One streamed member as its local header shows it.
struct StreamedMember {
  uint64_t headerOffset;  // where its local header starts
  uint64_t dataStart;     // behind its stored name and extra field
  const char* storedName;
  uint16_t nameLength;
  bool zip64;  // its local header gave ZIP64 sizes
};

// Where a streamed member ends, found from the directory or the descriptor.
struct StreamedSizes {
  uint64_t compressed;
  uint64_t uncompressed;
  uint32_t crc32;  // as the directory entry or the descriptor gives it
  uint64_t next;   // where the next header starts: behind the data and descriptor
};

// True with the member's sizes when the central directory (or, when it
// cannot be read, a data descriptor) gives sizes that fit the archive;
// false when none does, and the walk ends at this member. Moves the
// archive's position anywhere.
bool FindStreamedSizes(ZipDirectory* directory, const StreamedMember& member, StreamedSizes* sizes);

// Behind the data of a member whose local header gives its sizes and also
// flag bit 3 (Info-ZIP's stored members written to a pipe, and encrypted
// members): where the next header starts, behind the data descriptor that
// repeats those sizes, or at dataEnd when a header stands there already;
// *crc32 takes the descriptor's CRC-32, and keeps its value without one.
// False when neither fits, and the walk ends there. Moves the archive's
// position anywhere.
bool FindSizedMemberEnd(ArchiveBeingRead& archive, uint64_t dataEnd, uint64_t compressed,
                        uint64_t uncompressed, bool zip64, uint64_t* next, uint32_t* crc32);
