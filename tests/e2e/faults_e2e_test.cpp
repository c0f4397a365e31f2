// A listing that cannot be written, through the terminal: a device that is
// always full, a file system that fills up in the middle of the scan, and
// names in directories that are missing, read-only or not directories at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;

const std::string kBackspaces(sizeof "TALVIKON.TK!" - 1, '\x7f');

// The fatal error report as the terminal shows it after the program ended.
std::vector<std::string> FatalReportRows(int errorNumber, const std::string& message) {
  std::vector<std::string> rows = {
      Row("Error detected in program"), Row(""),
      Row("System Error Information:"), Row("   Error no : " + std::to_string(errorNumber)),
      Row("   Error msg: " + message),  Row(""),
      Row("Program Aborting"),
  };
  rows.resize(25, Row(""));
  return rows;
}

// The dialogue up to the output prompt, then the name typed over the one offered.
void AnswerUpToTheOutputName(PtyScreen& screen, const std::string& outputName) {
  ASSERT_TRUE(e2e::WaitForDrivePrompt(screen));
  screen.type("c\r\r\rLAB PC\r");
  ASSERT_TRUE(e2e::WaitForPrompt(screen, 8, e2e::kOutputPrompt));
  screen.type(kBackspaces + outputName + "\r");
}

// The output field offering a name again after a refusal.
std::string OutputFieldRow(const std::string& name) {
  std::string field = name;
  field.resize(58, '_');
  return Row(" Output file name: [" + field + "]");
}

// Header dates and the snapshot's clock differ between two runs.
std::string MaskedClock(const std::string& listing) {
  std::string out = std::regex_replace(listing, std::regex(R"(\d\d/\d\d/\d\d)"), "DD/MM/YY");
  return std::regex_replace(out, std::regex(R"(\d\d:\d\d:\d\d)"), "hh:mm:ss");
}

class ListingFaultsE2e : public ::testing::Test {
 protected:
  std::unique_ptr<PtyScreen> Start(bool unprivileged = false,
                                   std::vector<std::string> wrapper = {}) {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    launch.unprivileged = unprivileged;
    launch.wrapper = std::move(wrapper);
    return e2e::StartTalvikon(launch);
  }
  void ExpectFatalReport(PtyScreen& screen, int errorNumber, const std::string& message) {
    EXPECT_EQ(screen.waitExit(10000), 1);
    EXPECT_EQ(e2e::ScreenRows(screen), FatalReportRows(errorNumber, message));
    EXPECT_EQ(e2e::ModesLeftBehind(screen), "");
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

// /dev/full is found but empty, so it is opened without the overwrite
// question; its first write fails with ENOSPC, which DOS calls disk full.
TEST_F(ListingFaultsE2e, ListingOnDevFullEndsInTheReportOfDiskFull) {
  drive.write("DOS/FORMAT.COM", "x");
  auto screen = Start();
  AnswerUpToTheOutputName(*screen, "/dev/full");
  ExpectFatalReport(*screen, 39, "errnum = 39");
}

// The file system fills up in the middle of the program lines: the listing
// keeps every byte that was written, the failing line's first bytes last.
TEST_F(ListingFaultsE2e, FileSystemFillingUpMidScanKeepsWhatWasWritten) {
  for (int f = 0; f < 600; ++f) drive.write("APPS/P" + std::to_string(1000 + f) + ".EXE", "MZ");
  auto good = Start();
  e2e::Answers answers;
  answers.drive = "C";
  answers.outputName = "GOOD.TK!";
  ASSERT_TRUE(e2e::AnswerPrompts(*good, answers));
  good->type("n");
  ASSERT_EQ(good->waitExit(5000), 0);
  const std::string full = work.read("GOOD.TK!");
  size_t line = full.find("\r\nP1300    EXE");
  ASSERT_NE(line, std::string::npos);
  const size_t limit = line + 2 + 20;  // in the middle of that line

  auto screen =
      Start(false,
            {"/bin/sh", std::string(TALVIKON_SOURCE_DIR) + "/tests/e2e/fixtures/file_size_limit.sh",
             std::to_string(limit)});
  AnswerUpToTheOutputName(*screen, "CUT.TK!");
  ExpectFatalReport(*screen, 39, "errnum = 39");
  const std::string cut = work.read("CUT.TK!");
  EXPECT_EQ(cut.size(), limit);
  EXPECT_EQ(MaskedClock(cut), MaskedClock(full).substr(0, limit));
}

// Each refused name is shown with its DOS error and offered again; the run
// goes on with the first name that opens. Root would pass the permission
// check, so the program runs as nobody.
TEST_F(ListingFaultsE2e, RefusedListingNamesAreAskedAgainWithTheDosError) {
  drive.write("DOS/FORMAT.COM", "x");
  work.mkdir("RO");
  work.write("FILE", "a file, not a directory");
  ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((work / "RO").c_str(), 0555), 0);
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"NODIR/X.TK!", 3},  // path not found
      {"RO/X.TK!", 5},     // access denied
      {"FILE/X.TK!", 3},   // a path component that is a file
      {"RO", 5},           // a directory
  };
  auto screen = Start(true);
  AnswerUpToTheOutputName(*screen, cases[0].name);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string refusal =
        Row(" Unable to open " + c.name + " (error " + std::to_string(c.error) + ")");
    ASSERT_TRUE(screen->waitFor([&] { return screen->row(24) == refusal; }) && screen->settle())
        << screen->row(24);
    EXPECT_EQ(screen->row(8), OutputFieldRow(c.name));
    std::string next = i + 1 < std::size(cases) ? cases[i + 1].name : "OK.TK!";
    screen->type(std::string(c.name.size(), '\x7f') + next + "\r");
  }
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(5000), 0);
  EXPECT_NE(work.read("OK.TK!").find("FORMAT   COM        1"), std::string::npos);
  EXPECT_FALSE(work.exists("RO/X.TK!"));
}

}  // namespace
