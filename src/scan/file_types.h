// What a file is to the audit: the six program extensions with the counters
// they move (on disk and inside archives), and the class of a file found by
// the walk. Used by the walk, the program file entry and the archive readers,
// which are part of the scan and share this one table.
#pragma once
#include <cstdint>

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

// Classes of a find name, as bits: a name may hold more than one of the
// texts, and each class found has its handler.
enum : uint8_t {
  kClassProgram = 0x01,  // ".COM" ".EXE" ".BAT" ".PIF" ".APP" ".ACC"
  kClassZip = 0x02,
  kClassArc = 0x04,
  kClassPak = 0x08,
};
// The classes of a whole find name, by the texts it contains (a dot and three
// letters, in any case); 0 for every other file. A DOS name holds one of the
// texts only when its extension is exactly those three letters.
uint8_t ClassifyFindName(const char* name);
