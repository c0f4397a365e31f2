// What the scan shows: the ScanWindow rules by display mode, stated once in
// the display.
#include "dialogue/scan_display.h"

#include <cstring>
#include <string>

#include "sim_fixture.h"

namespace {

TEST(ScanDisplay, WindowShowsWhatEachDisplayModeAsksFor) {
  struct Case {
    ScanShown what;
    const char* modes;  // the display modes that show it
  };
  const Case cases[] = {
      {ScanShown::kDirectory, "AD"}, {ScanShown::kProgramFile, "AP"},
      {ScanShown::kOtherFile, "A"},  {ScanShown::kArchive, "A"},
      {ScanShown::kMember, "A"},     {ScanShown::kProgramMember, "P"},
  };
  for (const Case& c : cases)
    for (char mode : std::string("APDN"))
      EXPECT_EQ(WindowShows(c.what, mode), std::strchr(c.modes, mode) != nullptr)
          << static_cast<int>(c.what) << " in mode " << mode;
}

}  // namespace
