// The listing and the CSV file kept whole: two runs at once never share a
// file, a CSV file that names the listing is refused, a file that fills up
// leaves whole lines and rows for the next run to append to, a CSV file
// that cannot be used leaves no listing behind, and totals that cannot be
// written to standard output end the run as a failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "batch_process.h"
#include "e2e_support.h"

namespace {

constexpr char kSameFile[] =
    "talvikon: option '--csv' names the listing's own file\n"
    "Try 'talvikon --help' for more information.\n";

class OutputFilesE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int f = 0; f < 3; ++f) drive.write("DOS/P" + std::to_string(f) + ".EXE", "MZ");
  }
  e2e::BatchOutcome Batch(std::vector<std::string> more,
                          std::vector<std::string> wrapper = {}) const {
    e2e::BatchLaunch launch;
    launch.arguments = {"--batch", "--drives=C=" + drive.path(), "--drive", "C", "--id", "LAB PC"};
    launch.arguments.insert(launch.arguments.end(), more.begin(), more.end());
    launch.workingDirectory = work.path();
    launch.wrapper = std::move(wrapper);
    return e2e::RunBatch(launch);
  }
  e2e::TempDir drive, work;
};

// A run holds its listing and its CSV file for as long as it writes them:
// another run that names either is refused at once, naming the file, and
// changes nothing of it, even with --overwrite.
TEST_F(OutputFilesE2e, ASecondRunAtOnceIsRefusedBeforeItWritesAnything) {
  e2e::Launch launch;
  launch.drives = "A=" + drive.path() + ",removable";
  launch.workingDirectory = work.path();
  launch.arguments = {"--csv", "SHARED.CSV"};
  auto first = e2e::StartTalvikon(launch);
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*first));
  first->type("a\r\r\rLAB PC\r\r");
  ASSERT_TRUE(first->waitForRow(24, " Place diskette #1 in drive A:") && first->settle());
  first->type(" ");
  // The diskette walked, the listing open: the run waits for the next one.
  ASSERT_TRUE(e2e::WaitForPrompt(*first, 24, " Analyse another diskette for the same file (Y/N)"));
  const std::string listing = work.read("TALVIKON.TK!"), csv = work.read("SHARED.CSV");
  ASSERT_NE(listing.find("P0       EXE"), std::string::npos);
  struct Case {
    std::vector<std::string> options;
    std::string locked;
  };
  const Case cases[] = {
      {{"--output", "TALVIKON.TK!", "--overwrite"}, "TALVIKON.TK!"},
      {{"--output", "TALVIKON.TK!", "--append"}, "TALVIKON.TK!"},
      {{"--output", "OTHER.TK!", "--csv", "SHARED.CSV", "--overwrite"}, "SHARED.CSV"},
  };
  for (const Case& c : cases) {
    e2e::BatchOutcome second = Batch(c.options);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "talvikon: " + c.locked + ": locked by another program; nothing was written\n");
    EXPECT_EQ(work.read("TALVIKON.TK!"), listing);
    EXPECT_EQ(work.read("SHARED.CSV"), csv);
    EXPECT_FALSE(work.exists("OTHER.TK!"));
  }
  first->type("n");
  ASSERT_TRUE(e2e::WaitForPrompt(*first, 24, e2e::kRunAgain));
  first->type("n");
  EXPECT_EQ(first->waitExit(5000), 0);
  EXPECT_EQ(work.read("TALVIKON.TK!"), listing);  // a diskette series has no summary
  EXPECT_EQ(e2e::ListingLines(work.read("SHARED.CSV")).size(), 4u);
}

// --csv naming the listing's file, under any of its names, would interleave
// the two: refused as a usage error before either is touched.
TEST_F(OutputFilesE2e, ACsvFileThatIsTheListingIsRefused) {
  work.write("L.TK!", "old\r\n");
  ASSERT_EQ(symlink("L.TK!", (work / "LINK.CSV").c_str()), 0);
  ASSERT_EQ(link((work / "L.TK!").c_str(), (work / "HARD.CSV").c_str()), 0);
  work.mkdir("SUB");
  struct Case {
    std::string output, csv;
  };
  const Case cases[] = {
      {"L.TK!", "L.TK!"},
      {"L.TK!", "./L.TK!"},
      {"L.TK!", "SUB/../L.TK!"},
      {"L.TK!", "LINK.CSV"},
      {"L.TK!", "HARD.CSV"},
      {"NEW.TK!", "./NEW.TK!"},
      {"NEW.TK!", work / "NEW.TK!"},
      {"SUB/NEW.TK!", "SUB/./NEW.TK!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output + " / " + c.csv);
    e2e::BatchOutcome outcome = Batch({"--output", c.output, "--csv", c.csv, "--append"});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, kSameFile);
    EXPECT_EQ(work.read("L.TK!"), "old\r\n");
    EXPECT_FALSE(work.exists("NEW.TK!"));
    EXPECT_FALSE(work.exists("SUB/NEW.TK!"));
  }
  // Another file beside it is no trouble.
  e2e::BatchOutcome outcome = Batch({"--output", "L.TK!", "--csv", "L.CSV", "--append"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// The run totals on a standard output that cannot take them: the run says
// so and fails, as coreutils do, or ends quietly by SIGPIPE when nobody
// reads the pipe any more; the listing is whole either way, and no file
// takes the place of a standard output that was closed.
TEST_F(OutputFilesE2e, TotalsThatCannotBeWrittenEndTheRunAsAFailure) {
  struct Case {
    const char* what;
    std::string device;
    bool closedPipe, closed;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"full", "/dev/full", false, false, 1, "talvikon: write error: No space left on device\n"},
      {"pipe without a reader", "", true, false, 128 + SIGPIPE, ""},
      {"closed", "", false, true, 1, "talvikon: write error: Bad file descriptor\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::BatchLaunch launch;
    launch.arguments = {
        "--batch", "--drives=C=" + drive.path(), "--id", "LAB PC", "--overwrite", "--csv", "L.CSV"};
    launch.workingDirectory = work.path();
    launch.standardOutput = c.device;
    launch.outputToClosedPipe = c.closedPipe;
    launch.outputClosed = c.closed;
    e2e::BatchOutcome outcome = e2e::RunBatch(launch);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    const std::string listing = work.read("TALVIKON.TK!");
    EXPECT_TRUE(
        listing.ends_with("Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0\r\n\r\n"));
    EXPECT_EQ(listing.find("No of disks"), std::string::npos);
    EXPECT_EQ(e2e::ListingLines(work.read("L.CSV")).size(), 4u);
  }
}

// The header dates, the snapshot's clock, the times of the CSV rows (the
// run's start among them) and the free space are the run's own.
std::string Masked(const std::string& listing) {
  std::string out = std::regex_replace(listing, std::regex(R"(\d\d/\d\d/\d\d)"), "DD/MM/YY");
  out = std::regex_replace(out, std::regex(R"(\d\d:\d\d:\d\d)"), "hh:mm:ss");
  return std::regex_replace(out, std::regex(R"(Free Space: +\d+)"), "Free Space: <n>");
}

// The CSV file reaches the size limit (ulimit -f) in the middle of a row:
// the run ends in the fatal error report with the listing and the CSV file
// at a whole line and row, and a run appending to them afterwards adds its
// own lines and rows after those, every row readable by a CSV reader.
TEST_F(OutputFilesE2e, AnAppendAfterAFullFileContinuesAtAWholeLineAndRow) {
  for (int f = 0; f < 400; ++f) drive.write("APPS/P" + std::to_string(1000 + f) + ".EXE", "MZ");
  ASSERT_EQ(Batch({"--output", "GOOD.TK!", "--csv", "GOOD.CSV"}).status, 0);
  const std::string full = work.read("GOOD.TK!"), fullCsv = work.read("GOOD.CSV");
  const std::string rows = fullCsv.substr(fullCsv.find("\r\n") + 2);
  const std::string limiter =
      std::string(TALVIKON_SOURCE_DIR) + "/tests/e2e/fixtures/file_size_limit.sh";
  const size_t limit = 20011;
  ASSERT_LT(limit, fullCsv.size());
  e2e::BatchOutcome cutRun = Batch({"--output", "CUT.TK!", "--csv", "CUT.CSV"},
                                   {"/bin/sh", limiter, std::to_string(limit)});
  EXPECT_EQ(cutRun.status, 1);
  EXPECT_TRUE(cutRun.err.ends_with("talvikon: CUT.CSV: File too large\n")) << cutRun.err;
  const std::string cut = work.read("CUT.TK!"), cutCsv = work.read("CUT.CSV");
  EXPECT_EQ(Masked(cutCsv), Masked(fullCsv.substr(0, fullCsv.rfind('\n', limit - 1) + 1)));
  ASSERT_TRUE(cut.ends_with("\r\n"));
  EXPECT_EQ(Masked(cut), Masked(full).substr(0, Masked(cut).size()));
  ASSERT_EQ(Batch({"--output", "CUT.TK!", "--csv", "CUT.CSV", "--append"}).status, 0);
  EXPECT_EQ(Masked(work.read("CUT.TK!")), Masked(cut + full));
  // The rows of two runs, each with its own start.
  EXPECT_EQ(Masked(work.read("CUT.CSV")), Masked(cutCsv + rows));
  EXPECT_EQ(e2e::PythonCsvRows(work / "CUT.CSV", 12),
            static_cast<int>(e2e::ListingLines(cutCsv + rows).size()));
}

// A CSV file that cannot be opened, or whose header cannot be written,
// ends the run before the listing is touched: an old one stays as it was,
// and none is left where there was none.
TEST_F(OutputFilesE2e, ACsvFileThatCannotBeUsedLeavesTheListingAsItWas) {
  work.write("OLD.TK!", "old\r\n");
  struct Case {
    std::string listing, csv;
    std::string err;
  };
  const Case cases[] = {
      {"NEW.TK!", "/dev/full",
       "talvikon: Unable to write /dev/full (error 39: errnum = 39): No space left on device\n"},
      {"OLD.TK!", "/dev/full",
       "talvikon: Unable to write /dev/full (error 39: errnum = 39): No space left on device\n"},
      {"NEW.TK!", "NODIR/X.CSV",
       "talvikon: Unable to open NODIR/X.CSV (error 3: path not found): No such file or "
       "directory\n"},
      {"OLD.TK!", "NODIR/X.CSV",
       "talvikon: Unable to open NODIR/X.CSV (error 3: path not found): No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.listing + " / " + c.csv);
    e2e::BatchOutcome outcome = Batch({"--output", c.listing, "--csv", c.csv, "--overwrite"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_FALSE(work.exists("NEW.TK!"));
    EXPECT_EQ(work.read("OLD.TK!"), "old\r\n");
  }
}

}  // namespace
