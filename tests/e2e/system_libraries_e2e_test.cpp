// libmount is loaded only for the mount table: a run given its drives by a
// drive map audits them without it, and a run that needs the mount table on
// a system where the library cannot be loaded says so and audits nothing.
// The library is hidden behind a stand-in of its name without its symbols.
#include <gtest/gtest.h>

#include <string>

#include "batch_support.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

TEST(SystemLibrariesE2e, AMountTableRunWithoutLibmountSaysWhyAndAMapRunNeedsIt) {
  e2e::TempDir work, drive;
  if (!e2e::ShellInUtc(work.path(), "command -v cc")) SKIP_OR_FAIL("cc is not installed");
  ASSERT_TRUE(e2e::ShellInUtc(work.path(),
                              "mkdir lib && echo 'int stand_in;' > s.c && "
                              "cc -shared -fPIC -o lib/libmount.so.1 s.c"));
  drive.write("TOOL.EXE", "MZ");
  const e2e::Streams hidden{.env = {{"LD_LIBRARY_PATH", work / "lib"}}};
  const std::string warning =
      "talvikon: warning: the mount table cannot be read (no mnt_new_table): "
      "no drive is known but those of a drive map\n";
  const struct {
    const char* what;
    std::vector<std::string> drives;
    int status;
    std::string err;
  } cases[] = {
      {"mount table",
       {},
       1,
       warning + "talvikon: no disk was audited: no drive is a local hard disk\n"},
      {"drive map", {"--drives", "C=" + drive.path()}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> arguments = {"--batch",  "--id",  "LIBS",
                                          "--output", "L.TK!", "--overwrite"};
    arguments.insert(arguments.end(), c.drives.begin(), c.drives.end());
    e2e::Outcome outcome = e2e::RunTalvikon(arguments, work, hidden);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    bool listed = work.read("L.TK!").find("TOOL     EXE") != std::string::npos;
    EXPECT_EQ(listed, c.status == 0);
  }
}

}  // namespace
