// The one classification of a find name that picks the handlers of the
// walk, and the counters each program extension moves as the run totals
// show them.
#include "scan/file_types.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "control/run_steps.h"
#include "scan/tree_walk.h"
#include "sim_fixture.h"

namespace {

// The class bit of the archive format an extension names.
uint8_t ArchiveClassOf(const char* extension) {
  return ArchiveClass(static_cast<int>(ArchiveFormatOf(extension) - kArchiveFormats));
}
const uint8_t kClassZip = ArchiveClassOf("ZIP");
const uint8_t kClassArc = ArchiveClassOf("ARC");
const uint8_t kClassPak = ArchiveClassOf("PAK");

// A drive D: to walk, with the listing on C: and archives exploded.
class FileTypes : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning('N');
    runOptions.explodeArchives[0] = 'Y';
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.space = {4, 100, 512, 1000};
  }
  // The run totals as the operator reads them (rows 3, 4, 6 and 8: the file
  // types, the archives and others, what the archives held, the sums) after
  // a walk of D: holding one file with the extension and a ZIP with one
  // member with it, in the case given.
  std::vector<std::string> TotalsAfterWalking(const std::string& extension) {
    sim::Node& root = sim::pc.drives[3].root;
    root.AddFile("X." + extension, "x");
    root.AddFile("TOOLS.ZIP", archive_bytes::ZipMember("Y." + extension, 10));
    std::snprintf(scanPath, sizeof scanPath, "D:\\");
    WalkDirectory();
    char texts[kRunTotalsLines][kLineCapacity];
    FormatRunTotals(ClockNow(), texts);
    return {texts[3], texts[4], texts[6], texts[8]};
  }
};

TEST_F(FileTypes, FindNamesAreClassifiedByTheTextsTheyHold) {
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
      // DOS compares names without case: lower-case bytes in a FAT entry
      // are still the program's or the archive's extension.
      {"setup.exe", kClassProgram},
      {"Install.Com", kClassProgram},
      {"go.bAt", kClassProgram},
      {"tools.zip", kClassZip},
      {"Old.Arc", kClassArc},
      {"game.paK", kClassPak},
      {"readme.txt", 0},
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

TEST_F(FileTypes, ProgramExtensionsMoveTheirFileAndMemberCounters) {
  using Lines = std::vector<std::string>;
  const std::pair<const char*, Lines> cases[] = {
      {"COM",
       {"File types: EXE=0, COM=1, BAT=0, PIF=0, APP=0, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=0, COM=1, BAT=0, PIF=0, Others=0",
        "Totals: EXE=0, COM=2, BAT=0, PIF=0, APP=0, ACC=0"}},
      {"exe",
       {"File types: EXE=1, COM=0, BAT=0, PIF=0, APP=0, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=1, COM=0, BAT=0, PIF=0, Others=0",
        "Totals: EXE=2, COM=0, BAT=0, PIF=0, APP=0, ACC=0"}},
      {"Bat",
       {"File types: EXE=0, COM=0, BAT=1, PIF=0, APP=0, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=0, COM=0, BAT=1, PIF=0, Others=0",
        "Totals: EXE=0, COM=0, BAT=2, PIF=0, APP=0, ACC=0"}},
      {"PIF",
       {"File types: EXE=0, COM=0, BAT=0, PIF=1, APP=0, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=0, COM=0, BAT=0, PIF=1, Others=0",
        "Totals: EXE=0, COM=0, BAT=0, PIF=2, APP=0, ACC=0"}},
      // What the archives held of APP and ACC shows only in the sums.
      {"aPP",
       {"File types: EXE=0, COM=0, BAT=0, PIF=0, APP=1, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0",
        "Totals: EXE=0, COM=0, BAT=0, PIF=0, APP=2, ACC=0"}},
      {"ACC",
       {"File types: EXE=0, COM=0, BAT=0, PIF=0, APP=0, ACC=1",
        "            ZIP=1, ARC=0, PAK=0, Others=0",
        "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0",
        "Totals: EXE=0, COM=0, BAT=0, PIF=0, APP=0, ACC=2"}},
      {"TXT",
       {"File types: EXE=0, COM=0, BAT=0, PIF=0, APP=0, ACC=0",
        "            ZIP=1, ARC=0, PAK=0, Others=1",
        "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=1",
        "Totals: EXE=0, COM=0, BAT=0, PIF=0, APP=0, ACC=0"}},
  };
  for (const auto& [extension, lines] : cases) {
    SetUp();
    EXPECT_EQ(TotalsAfterWalking(extension), lines) << extension;
  }
}

}  // namespace
