// What the ZIP and ARC readers share: the archive being read, whole reads of
// its header pieces, the member each header gives and the little-endian
// fields in them. Used only inside src/archive (and by its tests).
#pragma once
#include <cstddef>
#include <cstdint>

#include "findings/findings.h"
#include "state/run_state.h"

struct ArchiveFormat;

// The archive whose headers are being walked. It holds its own full name for
// as long as its members are reported.
struct ArchiveBeingRead {
  const ArchiveFormat* format;
  // Directory path, name part, '.' and extension: a directory path plus an
  // 8.3 name always fits.
  char fullName[kPathCapacity + 16];
  FoundArchive found;  // as its findings give it; found.fullName is fullName
  int file;            // DOS handle, -1 when closed
  bool faultNamed;     // named as a part that could not be read, once however many reads fail
};

// What one member header gives.
struct MemberHeader {
  const char* storedName;  // terminated; any bytes
  uint64_t size;           // uncompressed
  uint16_t date;           // DosDate
  uint16_t time;           // DosTime
  bool crc32Stored;        // the format stores the content's CRC-32 (ZIP)
  uint32_t crc32;
};

// The readers of the format table (archive/archive_readers.h): ZIP's local
// headers, and the ARC header chain that PAK archives share.
void ListZipMembers(ArchiveBeingRead& archive);
void ListArcMembers(ArchiveBeingRead& archive);

// One member, in file order: classified by its stored name's extension,
// counted, and reported.
void RecordArchiveMember(ArchiveBeingRead& archive, const MemberHeader& member);
// Reads exactly n bytes of the archive; false when it ends first or a read
// fails.
bool ReadArchiveBytes(ArchiveBeingRead& archive, void* data, size_t n);
// After a read of the archive that failed: it is named as a part that could
// not be read, once however many of its reads fail.
void NoteArchiveReadFault(ArchiveBeingRead& archive);
