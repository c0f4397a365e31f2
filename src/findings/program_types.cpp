/*
 * Matches an extension against a constant table whose rows point to the AuditCounters members for
 * that type, so callers can count without branching on it.
 */
#include "findings/program_types.h"

const ProgramType kProgramTypes[kProgramTypeCount] = {
    {"COM", &AuditCounters::com, &AuditCounters::archiveCom},
    {"EXE", &AuditCounters::exe, &AuditCounters::archiveExe},
    {"BAT", &AuditCounters::bat, &AuditCounters::archiveBat},
    {"PIF", &AuditCounters::pif, &AuditCounters::archivePif},
    {"ACC", &AuditCounters::acc, &AuditCounters::archiveAcc},
    {"APP", &AuditCounters::app, &AuditCounters::archiveApp},
};

const ProgramType* ProgramTypeOf(const char* extension) {
  // Every extension is three letters: a quick look at the length first.
  if (!extension[0] || !extension[1] || !extension[2] || extension[3]) return nullptr;
  // Packed once for all rows; exe and EXE both give 0x455845.
  uint32_t packed = PackedExtension(extension);
  for (const ProgramType& type : kProgramTypes)
    if (packed == PackedExtension(type.extension)) return &type;
  return nullptr;
}
