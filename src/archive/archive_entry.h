// What the ZIP, ARC and PAK readers share besides RecordArchiveMember: the
// entry steps that count and open an archive, whole reads of header pieces
// and the little-endian fields in them. Used only inside src/archive.
#pragma once
#include <cstddef>
#include <cstdint>

#include "state/run_state.h"

// Counts the archive in files and in its type counter, shows its full name in
// display mode A and, when the run explodes archives, opens it as archiveFile.
// True when the archive is open and its headers are to be walked.
bool OpenArchive(const char* path, const char* namePart, const char* extension,
                 int32_t AuditCounters::*typeCounter);
void CloseArchive();
// Reads exactly n bytes of archiveFile; false when the archive ends first
// or a read fails.
bool ReadArchiveBytes(void* data, size_t n);
// After a read of archiveFile that failed: the archive is named as a part
// that could not be read, once however many of its reads fail.
void NoteArchiveReadFault();

inline uint16_t Le16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
inline uint32_t Le32(const uint8_t* bytes) {
  return static_cast<uint32_t>(Le16(bytes)) | static_cast<uint32_t>(Le16(bytes + 2)) << 16;
}
inline uint64_t Le64(const uint8_t* bytes) {
  return static_cast<uint64_t>(Le32(bytes)) | static_cast<uint64_t>(Le32(bytes + 4)) << 32;
}
