// The one classification of a find name that picks the handlers of the
// walk, and the counters each program extension moves.
#include "scan/file_types.h"

#include "sim_fixture.h"

namespace {

TEST(FileTypes, FindNamesAreClassifiedByTheTextsTheyHold) {
  const std::pair<const char*, uint8_t> cases[] = {
      {"FORMAT.COM", kClassProgram},
      {"SETUP.EXE", kClassProgram},
      {"AUTO.BAT", kClassProgram},
      {"WIN.PIF", kClassProgram},
      {"X.APP", kClassProgram},
      {"Y.ACC", kClassProgram},
      {"TOOLS.ZIP", kClassZip},
      {"OLD.ARC", kClassArc},
      {"GAME.PAK", kClassPak},
      {"README.TXT", 0},
      {"README", 0},
      {"setup.exe", 0},
      {"X.CO", 0},
      {"X.EX", 0},
      {"COM.TXT", 0},
      // Names no DOS directory holds, as the substring tests take them.
      {"A.COM.ZIP", kClassProgram | kClassZip},
      {"A.ZIP.ARC.PAK", kClassZip | kClassArc | kClassPak},
      {"A.EXEC", kClassProgram},
  };
  for (const auto& [name, classes] : cases) EXPECT_EQ(ClassifyFindName(name), classes) << name;
}

TEST(FileTypes, ProgramExtensionsMoveTheirFileAndMemberCounters) {
  struct Case {
    const char* extension;
    int32_t AuditCounters::*file;
    int32_t AuditCounters::*member;
  };
  const Case cases[] = {
      {"COM", &AuditCounters::com, &AuditCounters::archiveCom},
      {"EXE", &AuditCounters::exe, &AuditCounters::archiveExe},
      {"BAT", &AuditCounters::bat, &AuditCounters::archiveBat},
      {"PIF", &AuditCounters::pif, &AuditCounters::archivePif},
      {"ACC", &AuditCounters::acc, &AuditCounters::archiveAcc},
      {"APP", &AuditCounters::app, &AuditCounters::archiveApp},
  };
  for (const Case& c : cases) {
    const ProgramType* type = ProgramTypeOf(c.extension);
    ASSERT_NE(type, nullptr) << c.extension;
    EXPECT_EQ(type->fileCounter, c.file) << c.extension;
    EXPECT_EQ(type->memberCounter, c.member) << c.extension;
  }
  for (const char* other : {"", "EX", "EXEC", "exe", "ZIP", "TXT"})
    EXPECT_EQ(ProgramTypeOf(other), nullptr) << other;
}

}  // namespace
