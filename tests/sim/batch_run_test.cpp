// The run without the screen on the simulated PC: the same listing as the
// interactive run with the same answers, the run totals on standard output,
// nothing drawn and no key read, existing files refused, appended or
// overwritten, the fatal error report on standard error, and the progress
// line on standard error only while it is a terminal.
#include "control/batch_run.h"

#include <string>
#include <vector>

#include "archive_bytes.h"
#include "control/program.h"
#include "report/csv_listing.h"
#include "sim_fixture.h"

namespace {

class BatchRun : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Node& root = sim::pc.drives[2].root;
    root.AddFile("COMMAND.COM", std::string(100, 'x'), kAttrArchive, 0x1689, 0x2800);
    sim::Node& dos = root.AddDirectory("DOS");
    dos.AddFile("FORMAT.COM", "MZ");
    dos.AddFile("README.TXT", "text");
    dos.AddFile("TOOLS.ZIP", archive_bytes::ToolsZip());
    root.AddDirectory("EMPTY");
  }
  static RunRequest Request(const std::string& outputName = "C:\\LISTING.TK!") {
    RunRequest request = runRequest;
    std::snprintf(request.answers.displayMode, sizeof request.answers.displayMode, "N");
    std::snprintf(request.answers.machineId, sizeof request.answers.machineId, "Lab PC 3");
    std::snprintf(request.answers.outputName, sizeof request.answers.outputName, "%s",
                  outputName.c_str());
    return request;
  }
  static RunRequest WithCsv(ExistingFile existing, const std::string& csvName = "C:\\LIST.CSV") {
    RunRequest request = Request();
    request.existing = existing;
    std::snprintf(request.csvName, sizeof request.csvName, "%s", csvName.c_str());
    return request;
  }
  static std::string Csv() { return sim::ReadFile("C:\\LIST.CSV"); }
  // A fresh machine with the same disk.
  void Again() {
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
  }
  // The program started as ProgramMain starts it, then the batch run.
  static int RunBatch(const RunRequest& request) {
    try {
      StartProgram();
      return BatchAudit(request);
    } catch (const sim::ProgramExit& exit) {
      return 100 + exit.status;
    }
  }
  // The interactive run with the same answers, to the run-again question.
  static void RunInteractive() {
    sim::PressEnter();  // all local hard disks
    sim::Type("\bN");   // display mode None
    sim::PressEnter();
    sim::PressEnter();  // explode: Y
    sim::Type("Lab PC 3");
    sim::PressEnter();
    sim::Type(std::string(12, '\b') + "C:\\LISTING.TK!");
    sim::PressEnter();
    sim::Type("n");
    try {
      ProgramMain();
    } catch (const sim::ProgramExit&) {
    }
  }
};

TEST_F(BatchRun, WritesTheListingTheInteractiveRunWritesWithTheSameAnswers) {
  RunInteractive();
  std::string interactive = Listing();
  ASSERT_NE(interactive.find("FORMAT   COM"), std::string::npos);
  sim::pc.drives[2].root.Find("LISTING.TK!")->content.clear();
  sim::pc.console.clear();
  ResetRunState();
  EXPECT_EQ(RunBatch(Request()), 0);
  EXPECT_EQ(Listing(), interactive);
}

TEST_F(BatchRun, PrintsTheRunTotalsOnStandardOutputAndDrawsNothing) {
  sim::pc.clockStep = 3;  // each clock read 3 hundredths later; the snapshot reads it too
  EXPECT_EQ(RunBatch(Request()), 0);
  EXPECT_EQ(sim::pc.console,
            "No of disks=1, directories=3, files=5\n"
            "\n"
            "File types: EXE=0, COM=2, BAT=0, PIF=0, APP=0, ACC=0\n"
            "            ZIP=1, ARC=0, PAK=0, Others=2\n"
            "\n"
            "Found in archives: EXE=1, COM=0, BAT=1, PIF=0, Others=1\n"
            "\n"
            "Totals: EXE=1, COM=2, BAT=1, PIF=0, APP=0, ACC=0\n"
            "\n"
            "Analysis ran for 0.06 seconds\n");
  EXPECT_TRUE(sim::pc.keys.empty());
  EXPECT_TRUE(sim::pc.modesSet.empty());
  EXPECT_FALSE(ScreenIsOpen());
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' '));
  EXPECT_EQ(sim::pc.errorStream, "");  // standard error is no terminal
}

TEST_F(BatchRun, TreatsAnExistingListingAsTheRequestSays) {
  struct Case {
    ExistingFile existing;
    int status;
    bool keepsOldText;
    bool hasNewRun;
  };
  const Case cases[] = {
      {ExistingFile::kRefuse, 101, true, false},
      {ExistingFile::kAppend, 0, true, true},
      {ExistingFile::kOverwrite, 0, false, true},
  };
  for (const Case& c : cases) {
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
    sim::pc.drives[2].root.AddFile("LISTING.TK!", "old listing\r\n");
    RunRequest request = Request();
    request.existing = c.existing;
    EXPECT_EQ(RunBatch(request), c.status);
    std::string listing = Listing();
    EXPECT_EQ(listing.rfind("old listing\r\n", 0) == 0, c.keepsOldText);
    EXPECT_EQ(listing.find("FORMAT   COM") != std::string::npos, c.hasNewRun);
    if (c.existing == ExistingFile::kRefuse) {
      EXPECT_EQ(sim::pc.errorStream,
                "talvikon: 'C:\\LISTING.TK!' already exists; --overwrite or --append says what "
                "to do with it\n");
    }
  }
}

TEST_F(BatchRun, AnEmptyListingIsOverwrittenUnasked) {
  sim::pc.drives[2].root.AddFile("LISTING.TK!", "");
  EXPECT_EQ(RunBatch(Request()), 0);
  EXPECT_NE(Listing().find("FORMAT   COM"), std::string::npos);
}

TEST_F(BatchRun, ListingThatCannotBeOpenedEndsWithStatusOne) {
  EXPECT_EQ(RunBatch(Request("C:\\NOWHERE\\LISTING.TK!")), 101);
  EXPECT_EQ(sim::pc.errorStream,
            "talvikon: Unable to open C:\\NOWHERE\\LISTING.TK! (error 3: path not found)\n");
}

TEST_F(BatchRun, FailedListingWriteReportsOnStandardError) {
  EXPECT_EQ(RunBatch(Request()), 0);
  size_t line = Listing().find("FORMAT   COM");
  ASSERT_NE(line, std::string::npos);
  ResetPcAndRun();
  sim::StandardDrives();
  SetUp();
  sim::pc.writeFault.failAfterBytes = static_cast<long>(line) + 5;  // inside that line
  EXPECT_EQ(RunBatch(Request()), 101);
  EXPECT_EQ(sim::pc.errorStream,
            "Error detected in program\n\nSystem Error Information:\n   Error no : 39\n"
            "   Error msg: errnum = 39\n\nProgram Aborting\n");
  EXPECT_EQ(sim::pc.console, "");
}

TEST_F(BatchRun, OneDiskettePerDriveLetterNamed) {
  sim::pc.drives[0].exists = true;
  sim::pc.drives[0].root.AddFile("GAME.EXE", "MZ");
  RunRequest request = Request();
  std::snprintf(request.answers.drive, sizeof request.answers.drive, "A:");
  EXPECT_EQ(RunBatch(request), 0);
  EXPECT_NE(Listing().find("GAME     EXE"), std::string::npos);
  EXPECT_EQ(sim::pc.console.substr(0, sim::pc.console.find('\n')),
            "No of disks=1, directories=1, files=1");
  EXPECT_TRUE(sim::pc.keys.empty());
}

// Diskettes held ready (images named on the command line): each in turn, and
// the run ends after the last.
TEST_F(BatchRun, ASeriesHeldReadyIsAuditedToItsLastDiskette) {
  for (const char* name : {"ONE.EXE", "TWO.COM", "THREE.BAT"}) {
    sim::Node disk;
    disk.AddFile(name, "MZ");
    sim::pc.series.push_back(disk);
  }
  RunRequest request = Request();
  std::snprintf(request.answers.drive, sizeof request.answers.drive, "B:");
  EXPECT_EQ(RunBatch(request), 0);
  EXPECT_EQ(sim::pc.diskettes, (std::vector<std::string>{"B:1", "B:2", "B:3"}));
  std::string listing = Listing();
  size_t one = listing.find("ONE      EXE"), two = listing.find("TWO      COM"),
         three = listing.find("THREE    BAT");
  ASSERT_NE(three, std::string::npos);
  EXPECT_LT(one, two);
  EXPECT_LT(two, three);
  EXPECT_EQ(sim::pc.console.substr(0, sim::pc.console.find('\n')),
            "No of disks=3, directories=3, files=3");
}

// On a terminal: one line rewritten after carriage returns, at most every
// 100 ms, cut to the terminal's width less one column, blanked at the end.
TEST_F(BatchRun, ProgressLineOnAStandardErrorTerminal) {
  sim::pc.errorIsTerminal = true;
  sim::pc.errorColumns = 40;
  sim::pc.millisStep = 60;  // every clock read 60 ms later: every other report draws
  EXPECT_EQ(RunBatch(Request()), 0);
  const std::string& shown = sim::pc.errorStream;
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.find('\n'), std::string::npos);
  // Each drawing starts with a carriage return and holds at most 39 columns.
  size_t drawings = 0;
  for (size_t at = shown.find('\r'); at != std::string::npos; at = shown.find('\r', at + 1)) {
    size_t end = shown.find('\r', at + 1);
    std::string line =
        shown.substr(at + 1, (end == std::string::npos ? shown.size() : end) - at - 1);
    EXPECT_LE(line.size(), 39u) << line;
    if (!line.empty() && line[0] == 'D') ++drawings;
  }
  EXPECT_EQ(shown.substr(0, 40), "\rDisks: 1, Directories: 1, Total files: ");
  // Eight reports (three directories, five files) at 60 ms apart: four drawings.
  EXPECT_EQ(drawings, 4u);
  // The end: blanks over the longest line, and back to its start.
  EXPECT_EQ(shown.substr(shown.size() - 41), "\r" + std::string(39, ' ') + "\r");
}

// A run that fails part way, wherever its write fails, leaves the listing
// and the CSV file at the end of a whole line and row; a run appending to
// them afterwards starts on a line and a row of its own.
TEST_F(BatchRun, AnAppendAfterAFailedRunStartsOnALineOfItsOwn) {
  ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kRefuse)), 0);
  const std::string listing = Listing(), csv = Csv();
  const std::string rows = csv.substr(kCsvHeaderText.size() - 1);
  const long total = sim::pc.bytesWritten;
  ASSERT_GT(rows.size(), 0u);
  for (long failAfter = 0; failAfter < total; failAfter += 7) {
    SCOPED_TRACE(failAfter);
    Again();
    sim::pc.writeFault.failAfterBytes = failAfter;
    ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kRefuse)), 101);
    const std::string cutListing = Listing(), cutCsv = Csv();
    EXPECT_EQ(listing.substr(0, cutListing.size()), cutListing);
    EXPECT_TRUE(cutListing.empty() || cutListing.ends_with("\r\n"));
    EXPECT_EQ(csv.substr(0, cutCsv.size()), cutCsv);
    EXPECT_TRUE(cutCsv.empty() || cutCsv.ends_with("\r\n"));
    ResetRunState();
    sim::pc.writeFault.failAfterBytes = -1;
    ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kAppend)), 0);
    EXPECT_EQ(Listing(), cutListing + listing);
    EXPECT_EQ(Csv(), cutCsv.empty() ? csv : cutCsv + rows);
  }
}

// Both files are opened before either is written: a CSV file that cannot
// be opened, or whose header cannot be written, leaves the listing as it
// was (none, where there was none), and a file another run holds locked is
// named as such before anything is written.
TEST_F(BatchRun, AFileThatCannotBeUsedLeavesTheOtherAsItWas) {
  struct Case {
    const char* what;
    std::string csvName;
    const char* oldListing;  // nullptr: none
    ExistingFile existing;
    int csvOpenError;  // of an existing C:\LIST.CSV; 0: none there
    int listingOpenError;
    long failAfterBytes;
    std::string message;
  };
  const Case cases[] = {
      {"CSV path not found", "C:\\NOWHERE\\LIST.CSV", nullptr, ExistingFile::kRefuse, 0, 0, -1,
       "talvikon: Unable to open C:\\NOWHERE\\LIST.CSV (error 3: path not found)\n"},
      {"CSV path not found, listing to be overwritten", "C:\\NOWHERE\\LIST.CSV", "old\r\n",
       ExistingFile::kOverwrite, 0, 0, -1,
       "talvikon: Unable to open C:\\NOWHERE\\LIST.CSV (error 3: path not found)\n"},
      {"CSV locked", "C:\\LIST.CSV", "old\r\n", ExistingFile::kAppend, kDosErrSharingViolation, 0,
       -1, "talvikon: C:\\LIST.CSV: locked by another program; nothing was written\n"},
      {"CSV header not written", "C:\\LIST.CSV", nullptr, ExistingFile::kRefuse, 0, 0, 0,
       "talvikon: Unable to write C:\\LIST.CSV (error 39: errnum = 39): No space left on device\n"},
      {"listing locked", "C:\\LIST.CSV", "old\r\n", ExistingFile::kOverwrite, 0,
       kDosErrSharingViolation, -1,
       "talvikon: C:\\LISTING.TK!: locked by another program; nothing was written\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Again();
    sim::Node& root = sim::pc.drives[2].root;
    if (c.oldListing) root.AddFile("LISTING.TK!", c.oldListing).openError = c.listingOpenError;
    if (c.csvOpenError) root.AddFile("LIST.CSV", "a,b\r\n").openError = c.csvOpenError;
    sim::pc.writeFault.failAfterBytes = c.failAfterBytes;
    sim::pc.hostErrorText = "No space left on device";
    EXPECT_EQ(RunBatch(WithCsv(c.existing, c.csvName)), 101);
    EXPECT_EQ(sim::pc.errorStream, c.message);
    EXPECT_EQ(sim::FindPath("C:\\LISTING.TK!") != nullptr, c.oldListing != nullptr);
    EXPECT_EQ(Listing(), c.oldListing ? c.oldListing : "");
    EXPECT_EQ(Csv(), c.csvOpenError ? "a,b\r\n" : "");
    EXPECT_EQ(sim::FindPath("C:\\LIST.CSV") != nullptr, c.csvOpenError != 0);
  }
}

// --overwrite over a CSV file that holds rows starts it again with the
// header; --append adds rows under the ones there.
TEST_F(BatchRun, AnOverwrittenCsvFileStartsWithItsHeader) {
  ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kRefuse)), 0);
  const std::string csv = Csv();
  ASSERT_TRUE(csv.starts_with(kCsvHeader));
  ResetRunState();
  ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kOverwrite)), 0);
  EXPECT_EQ(Csv(), csv);
  ResetRunState();
  ASSERT_EQ(RunBatch(WithCsv(ExistingFile::kAppend)), 0);
  EXPECT_EQ(Csv(), csv + csv.substr(kCsvHeaderText.size() - 1));
}

}  // namespace
