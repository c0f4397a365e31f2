// What the scan shows: the ScanWindow lines of a walk in each display mode,
// as the operator reads them.
#include "dialogue/scan_display.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "archive_bytes.h"
#include "scan/tree_walk.h"
#include "sim_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Drive D: holds A.COM, README.TXT, TOOLS.ZIP (SETUP.EXE and READ.ME) and
// the directory DOS with B.EXE, in that DOS order; archives are exploded.
class ScanDisplay : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.space = {4, 100, 512, 1000};
    d.root.AddFile("A.COM", "a");
    d.root.AddFile("README.TXT", "r");
    d.root.AddFile("TOOLS.ZIP", archive_bytes::ZipMember("SETUP.EXE", 10) +
                                    archive_bytes::ZipMember("READ.ME", 5));
    d.root.AddDirectory("DOS").AddFile("B.EXE", "b");
  }
  // The window's texts after a walk of D: in the mode, oldest first.
  Lines WindowAfterWalk(char mode) {
    StartScanning(mode);
    runOptions.explodeArchives[0] = 'Y';
    std::snprintf(scanPath, sizeof scanPath, "D:\\");
    WalkDirectory();
    Lines texts;
    for (int row = 11; row <= 22; ++row) {
      std::string text = sim::Row(row).substr(2, 76);
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(ScanDisplay, WindowShowsWhatEachDisplayModeAsksFor) {
  const std::pair<char, Lines> cases[] = {
      {'A',
       {"D:\\", "D:\\A.COM", "D:\\README.TXT", "D:\\TOOLS.ZIP", "D:\\TOOLS.ZIP --> SETUP.EXE",
        "D:\\TOOLS.ZIP --> READ.ME", "D:\\DOS\\", "D:\\DOS\\B.EXE"}},
      {'P', {"D:\\A.COM", "D:\\TOOLS.ZIP --> SETUP.EXE", "D:\\DOS\\B.EXE"}},
      {'D', {"D:\\", "D:\\DOS\\"}},
      {'N', {}},
  };
  for (const auto& [mode, texts] : cases) {
    SetUp();
    EXPECT_EQ(WindowAfterWalk(mode), texts) << "display mode " << mode;
  }
}

}  // namespace
