/*
 * Ties each archive extension to its run counter and header walker, and looks rows up by
 * extension.
 */
#include "archive/archive_entry.h"
#include "archive/archive_readers.h"
#include "findings/program_types.h"

// PAK archives are chains of ARC member headers: only their counter differs.
const ArchiveFormat kArchiveFormats[kArchiveFormatCount] = {
    {"ZIP", &AuditCounters::zip, ListZipMembers},
    {"ARC", &AuditCounters::arc, ListArcMembers},
    {"PAK", &AuditCounters::pak, ListArcMembers},
};

const ArchiveFormat* ArchiveFormatOf(const char* extension) {
  // Tests run left to right, so "GZ" stops at its terminator with nothing read behind it; "ZIPX"
  // fails on its fourth character.
  if (!extension[0] || !extension[1] || !extension[2] || extension[3]) return nullptr;
  uint32_t packed = PackedExtension(extension);
  for (const ArchiveFormat& format : kArchiveFormats)
    if (packed == PackedExtension(format.extension)) return &format;
  return nullptr;
}
