// Stand-in tests for the skip helpers: skip_test.sh runs them with and
// without CI=true and reads what gtest says of each.
#include "common/skip.h"

TEST(Probe, ToolMissing) {
  const char* tool = "probe-tool";
  SKIP_OR_FAIL(tool << " is not installed");
  ADD_FAILURE() << "went on after the skip";
}

TEST(Probe, LibraryMissing) {
  SKIP_WITHOUT_LIBRARY("libprobe");
  ADD_FAILURE() << "went on after the skip";
}

TEST(Probe, PartLeftOut) {
  WARN_OR_FAIL("probe part");
  std::cout << "the rest ran\n";
}
