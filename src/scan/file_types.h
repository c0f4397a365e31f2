// The class of a file the walk finds, by its name: a program, an archive of
// one of the formats (archive/archive_readers.h), or neither. One packed
// table of the program types and the archive formats serves every name.
#pragma once
#include <cstdint>

#include "archive/archive_readers.h"

// Classes of a find name, as bits: a name may hold more than one of the
// texts, and each class found has its handler.
constexpr uint8_t kClassProgram = 0x01;  // ".COM" ".EXE" ".BAT" ".PIF" ".APP" ".ACC"
// The bit of kArchiveFormats[index].
constexpr uint8_t ArchiveClass(int index) { return static_cast<uint8_t>(0x02 << index); }
static_assert(kArchiveFormatCount <= 7, "the classes of a name fit eight bits");

// The classes of a whole find name, by the texts it contains (a dot and three
// letters, in any case); 0 for every other file. A DOS name holds one of the
// texts only when its extension is exactly those three letters.
uint8_t ClassifyFindName(const char* name);
