#include "scan/file_types.h"

#include <iterator>

#include "platform/dos_rules.h"

const ProgramType kProgramTypes[kProgramTypeCount] = {
    {"COM", &AuditCounters::com, &AuditCounters::archiveCom},
    {"EXE", &AuditCounters::exe, &AuditCounters::archiveExe},
    {"BAT", &AuditCounters::bat, &AuditCounters::archiveBat},
    {"PIF", &AuditCounters::pif, &AuditCounters::archivePif},
    {"ACC", &AuditCounters::acc, &AuditCounters::archiveAcc},
    {"APP", &AuditCounters::app, &AuditCounters::archiveApp},
};

namespace {

struct ArchiveType {
  char extension[4];
  uint8_t fileClass;
};
constexpr ArchiveType kArchiveTypes[] = {
    {"ZIP", kClassZip}, {"ARC", kClassArc}, {"PAK", kClassPak}};

// Three characters as one number, upper-cased as DOS compares names: a
// member stored as setup.exe or a FAT entry written in lower case is still
// a program.
constexpr uint32_t Packed(const char* text) {
  return static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[0]))) |
         static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[1]))) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(DosUpper(text[2]))) << 16;
}

// The classified extensions, packed: the programs' then the archives'.
struct PackedClass {
  uint32_t packed;
  uint8_t fileClass;
};
struct PackedClasses {
  PackedClass entries[kProgramTypeCount + std::size(kArchiveTypes)];
};
const PackedClasses kPackedClasses = [] {
  PackedClasses table{};
  size_t at = 0;
  for (const ProgramType& type : kProgramTypes)
    table.entries[at++] = {Packed(type.extension), kClassProgram};
  for (const ArchiveType& type : kArchiveTypes)
    table.entries[at++] = {Packed(type.extension), type.fileClass};
  return table;
}();

// The class of the three characters behind one dot.
uint8_t ClassOfText(const char* text) {
  if (!text[0] || !text[1] || !text[2]) return 0;
  uint32_t packed = Packed(text);
  for (const PackedClass& entry : kPackedClasses.entries)
    if (packed == entry.packed) return entry.fileClass;
  return 0;
}

}  // namespace

const ProgramType* ProgramTypeOf(const char* extension) {
  // Every extension is three letters: a quick look at the length first.
  if (!extension[0] || !extension[1] || !extension[2] || extension[3]) return nullptr;
  uint32_t packed = Packed(extension);
  for (const ProgramType& type : kProgramTypes)
    if (packed == Packed(type.extension)) return &type;
  return nullptr;
}

uint8_t ClassifyFindName(const char* name) {
  uint8_t classes = 0;
  for (const char* at = name; *at; ++at)
    if (*at == '.') classes |= ClassOfText(at + 1);
  return classes;
}
