/*
 * Tries the text after every dot of a name against one table of packed extensions and merges the
 * class bits found.
 */
#include "scan/file_types.h"

#include "findings/program_types.h"

namespace {

// The classified extensions, packed: the programs' then the archives'.
struct PackedClass {
  uint32_t packed;
  uint8_t fileClass;
};
struct PackedClasses {
  PackedClass entries[kProgramTypeCount + kArchiveFormatCount];
};
const PackedClasses kPackedClasses = [] {
  PackedClasses table{};
  int at = 0;
  for (const ProgramType& type : kProgramTypes)
    table.entries[at++] = {PackedExtension(type.extension), kClassProgram};
  // The index picks the bit: format 0 gets 0x02, format 2 gets 0x08, clear of the program bit
  // 0x01.
  for (int i = 0; i < kArchiveFormatCount; ++i)
    table.entries[at++] = {PackedExtension(kArchiveFormats[i].extension), ArchiveClass(i)};
  return table;
}();

// The class of the three characters behind one dot.
uint8_t ClassOfText(const char* text) {
  // Tested left to right, so a short tail such as ".C" ends at its terminator and nothing behind
  // is read.
  if (!text[0] || !text[1] || !text[2]) return 0;
  uint32_t packed = PackedExtension(text);
  for (const PackedClass& entry : kPackedClasses.entries)
    if (packed == entry.packed) return entry.fileClass;
  return 0;
}

}  // namespace

uint8_t ClassifyFindName(const char* name) {
  uint8_t classes = 0;
  for (const char* at = name; *at; ++at)
    if (*at == '.') classes |= ClassOfText(at + 1);
  return classes;
}
