// What a file is to the audit: the six program extensions with the counters
// they move, on disk and inside archives. Used by the walk's classification
// of find names, the program file entry and the archive readers, and by the
// receivers that tell programs apart.
#pragma once
#include <cstdint>

#include "platform/dos_rules.h"
#include "state/run_state.h"

struct ProgramType {
  char extension[4];                      // COM, EXE, BAT, PIF, ACC, APP
  int32_t AuditCounters::*fileCounter;    // a program file on disk
  int32_t AuditCounters::*memberCounter;  // a program member of an archive
};
constexpr int kProgramTypeCount = 6;
extern const ProgramType kProgramTypes[kProgramTypeCount];

// The type whose extension equals extension without regard to case ("exe"
// and "Exe" are EXE), or null: "EXEC", "EX" and "" are no program.
const ProgramType* ProgramTypeOf(const char* extension);

// Three characters as one number, upper-cased as DOS compares names: a
// member stored as setup.exe or a FAT entry written in lower case is still
// a program. The classification of find names compares extensions so.
constexpr uint32_t PackedExtension(const char* text) {
  return static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[0]))) |
         static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[1]))) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[2]))) << 16;
}
