#include "scan/file_types.h"

#include <cstring>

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

// The class of the three characters behind one dot.
uint8_t ClassOfText(const char* text) {
  for (const ProgramType& type : kProgramTypes)
    if (std::strncmp(text, type.extension, 3) == 0) return kClassProgram;
  for (const ArchiveType& type : kArchiveTypes)
    if (std::strncmp(text, type.extension, 3) == 0) return type.fileClass;
  return 0;
}

}  // namespace

const ProgramType* ProgramTypeOf(const char* extension) {
  // Every extension is three letters: a quick look at the length first.
  if (!extension[0] || !extension[1] || !extension[2] || extension[3]) return nullptr;
  for (const ProgramType& type : kProgramTypes)
    if (std::memcmp(extension, type.extension, 3) == 0) return &type;
  return nullptr;
}

uint8_t ClassifyFindName(const char* name) {
  uint8_t classes = 0;
  for (const char* dot = std::strchr(name, '.'); dot; dot = std::strchr(dot + 1, '.'))
    classes |= ClassOfText(dot + 1);
  return classes;
}
