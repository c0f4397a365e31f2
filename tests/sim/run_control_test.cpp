#include "archive_bytes.h"
#include "control/program.h"
#include "sim_fixture.h"

namespace {

class RunControl : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.removableOk = true;
    d.removableAl = 1;
    d.remoteOk = true;
    d.space = {4, 100, 512, 1000};
  }
  sim::Node& DriveD() { return sim::pc.drives[3].root; }
  // The keys of one run: the five answers, then the run-again answer.
  static void QueueRun(const std::string& drive, char mode, char explode, char again,
                       const std::string& afterName = "") {
    sim::Type(drive);
    sim::PressEnter();
    sim::Type(std::string("\b") + mode);
    sim::PressEnter();
    sim::Type(std::string("\b") + explode);
    sim::PressEnter();
    sim::Type("Lab PC 3");
    sim::PressEnter();
    sim::PressEnter();
    sim::Type(afterName);
    sim::Type(std::string(1, again));
  }
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }
  // A ScanWindow interior row as text, without its frame.
  static std::string Window(int row) {
    std::string text = sim::Row(row).substr(1, 78);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  int Run() {
    try {
      return ProgramMain();
    } catch (const sim::ProgramExit& exit) {
      return 100 + exit.status;
    }
  }
};

TEST_F(RunControl, RefusesDosOneWithoutTouchingTheScreen) {
  sim::pc.version = {1, 25};
  EXPECT_EQ(Run(), 100);
  EXPECT_EQ(sim::pc.console,
            "\nThis program requires DOS 2.0 or later\n\nYour DOS version is 1.25\n\n");
  EXPECT_TRUE(sim::pc.modesSet.empty());
  EXPECT_FALSE(ScreenIsOpen());
  EXPECT_EQ(sim::Row(0), std::string(80, ' '));
}

TEST_F(RunControl, KeepsMonochromeModeAndSetsModeThreeOtherwise) {
  for (uint8_t mode : {7, 3, 1, 6}) {
    ResetPcAndRun();
    sim::StandardDrives();
    sim::pc.videoMode = mode;
    EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
    EXPECT_EQ(sim::pc.modesSet, mode == 7 ? std::vector<uint8_t>{} : std::vector<uint8_t>{3});
    EXPECT_EQ(sim::Row(0).substr(0, 21), " TALVIKON! Ver 1.02P,");
  }
}

TEST_F(RunControl, ShowsTheBannerAndAnEmptyStatusBar) {
  EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
  EXPECT_EQ(sim::Row(0),
            Padded(" TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks"));
  EXPECT_EQ(sim::Row(1), Padded(std::string(20, ' ') + "Licensed Software Inventory Audit Suite"));
  EXPECT_EQ(sim::Row(2),
            Padded(std::string(16, ' ') + "Generate directory listing of .COM & .EXE files"));
  for (int c = 0; c < 80; ++c) EXPECT_EQ(sim::Attr(24, c), attrStatus);
}

// The archive's ACC and APP members count only in the Totals line.
TEST_F(RunControl, ShowsTheTwelveLinesOfRunTotalsAndEndsWithABlankScreen) {
  using namespace archive_bytes;
  DriveD().AddFile("ONE.APP");
  DriveD().AddFile("TWO.TXT");
  DriveD().AddDirectory("SUB").AddFile("X.EXE");
  DriveD().AddFile("KIT.ZIP", ZipMember("CLOCK.ACC", 10) + ZipMember("PAINT.APP", 10) +
                                  ZipMember("WP.PIF", 10) + ZipCentralDirectory());
  sim::pc.clockStep = 617;
  QueueRun("d", 'N', 'Y', 'n');
  TextScreen atQuestion{};
  // Stop at the question to read the totals, then answer it.
  sim::pc.keys.pop_back();
  EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
  atQuestion = textScreen;
  const char* expected[] = {
      "",
      " No of disks=1, directories=2, files=4",
      "",
      " File types: EXE=1, COM=0, BAT=0, PIF=0, APP=1, ACC=0",
      "             ZIP=1, ARC=0, PAK=0, Others=1",
      "",
      " Found in archives: EXE=0, COM=0, BAT=0, PIF=1, Others=0",
      "",
      " Totals: EXE=1, COM=0, BAT=0, PIF=1, APP=2, ACC=1",
      "",
      " Analysis ran for 12.34 seconds",
      "",
  };
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Window(11 + i), expected[i]) << i;
  EXPECT_EQ(sim::Row(10)[0], '\xC9');
  EXPECT_EQ(sim::Row(24), Padded(" End of run - run again? (Y/N)"));
  EXPECT_EQ(atQuestion.hiddenCount, 1);  // shown again after the answer

  ResetPcAndRun();
  sim::StandardDrives();
  SetUp();
  QueueRun("d", 'N', 'N', 'x');
  sim::Type("n");
  EXPECT_EQ(Run(), 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' '));
  EXPECT_EQ(sim::Attr(24, 0), 7);
  EXPECT_EQ(textScreen.cursorRow, 0);
  EXPECT_EQ(textScreen.cursorColumn, 0);
  EXPECT_FALSE(ScreenIsOpen());
  EXPECT_EQ(sim::pc.openFiles, 0);
}

TEST_F(RunControl, ElapsedTimeFormats) {
  // Three clock reads from the start of the analysis: the start, the
  // snapshot and the end.
  const std::tuple<int32_t, int32_t, const char*> cases[] = {
      {9 * 360000, 3, " Analysis ran for 0.06 seconds"},
      {8640000 - 600, 300, " Analysis ran for 6.00 seconds"},  // across midnight
      {0, 2000000, " Analysis ran for 40000.00 seconds"},      // more than 32,767 s
  };
  for (const auto& [start, step, text] : cases) {
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
    sim::pc.clock = start;
    sim::pc.clockStep = step;
    QueueRun("d", 'N', 'N', 'n');
    sim::pc.keys.pop_back();
    EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
    EXPECT_EQ(Window(21), text);
  }
}

TEST_F(RunControl, ASecondRunCarriesTheCountersAndPageNumbers) {
  DriveD().AddFile("A.COM");
  QueueRun("d", 'N', 'Y', 'y');
  QueueRun("d", 'N', 'Y', 'n', "o");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(runTotals.com, 2);
  EXPECT_EQ(diskNumber, 2);
  EXPECT_EQ(listingReport.pageNumber, 4);
  std::string listing = sim::ReadFile("C:\\TALVIKON.TK!");
  EXPECT_EQ(listing.substr(0, 1), "\f");  // page 3 opens the overwritten listing
  EXPECT_NE(listing.find(" Page   3\r\n"), std::string::npos);
}

// No answer scans the local hard disks; an answer that is no letter gives a
// drive number DOS rejects, so nothing is scanned.
TEST_F(RunControl, TheDriveAnswerChoosesWhatIsScanned) {
  struct Case {
    const char* answer;
    std::vector<std::string> drives;  // summaries in the listing
    const char* totals;
  };
  const Case cases[] = {
      {"", {"Drive C: ", "Drive D: "}, " No of disks=2, directories=2, files=2"},
      {"1", {}, " No of disks=0, directories=0, files=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
    DriveD().AddFile("D.COM");
    sim::Drive& f = sim::pc.drives[5];
    f.exists = true;
    f.remoteOk = true;
    f.remoteDx = 0x1000;
    f.space = {4, 10, 512, 100};
    f.root.AddFile("F.COM");
    sim::pc.drives[0].exists = true;
    sim::pc.drives[0].space = {4, 10, 512, 100};
    sim::pc.drives[0].root.AddFile("A.COM");
    QueueRun(c.answer, 'N', 'Y', 'n');
    sim::pc.keys.pop_back();  // stop at the question to read the totals
    EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
    EXPECT_EQ(Window(12), c.totals);
    std::string listing = sim::ReadFile("C:\\TALVIKON.TK!");
    std::vector<std::string> drives;
    for (size_t at = listing.find("\r\nDrive "); at != std::string::npos;
         at = listing.find("\r\nDrive ", at + 2))
      drives.push_back(listing.substr(at + 2, 9));
    EXPECT_EQ(drives, c.drives);
    EXPECT_EQ(listing.find("F        COM"), std::string::npos);
    EXPECT_EQ(listing.find("A        COM"), std::string::npos);
  }
}

class DisketteSeries : public RunControl {
 protected:
  // A fresh machine with SETUP.EXE in drives A: and B:, and the five answers
  // of a run that names the drive (lower case) followed by keys.
  void StartSeries(const std::string& keys, const std::string& drive = "a", char mode = 'A') {
    ResetPcAndRun();
    sim::StandardDrives();
    for (int n = 0; n < 2; ++n) {
      sim::pc.drives[n].exists = true;
      sim::pc.drives[n].root.AddFile("SETUP.EXE");
    }
    QueueAnswers(drive, mode);
    sim::Type(keys);
  }
  static void QueueAnswers(const std::string& drive, char mode) {
    sim::Type(drive);
    sim::PressEnter();
    sim::Type(std::string("\b") + mode);
    sim::PressEnter();
    sim::PressEnter();
    sim::Type("ID");
    sim::PressEnter();
    sim::PressEnter();
  }
};

// The frame stands during the series unless the display mode is None.
TEST_F(DisketteSeries, AsksForTheFirstDisketteInTheNamedDrive) {
  const std::tuple<const char*, char, const char*> cases[] = {
      {"a", 'A', "A:"}, {"b", 'P', "B:"}, {"b", 'N', "B:"}};
  for (const auto& [answer, mode, drive] : cases) {
    SCOPED_TRACE(std::string(answer) + " " + mode);
    StartSeries("", answer, mode);
    EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
    EXPECT_STREQ(runOptions.drive, drive);
    EXPECT_EQ(sim::Row(24), Padded(std::string(" Place diskette #1 in drive ") + drive +
                                   " - press any key when ready"));
    if (mode == 'N') {
      for (int row = 10; row <= 23; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' ')) << row;
      continue;
    }
    EXPECT_EQ(sim::Row(10), "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(sim::Row(16), "\xBA" + std::string(78, ' ') + "\xBA");
    EXPECT_EQ(sim::Row(23), "\xC8" + std::string(78, '\xCD') + "\xBC");
    for (auto [row, column] : {std::pair{10, 0}, {10, 40}, {16, 0}, {16, 79}, {23, 79}})
      EXPECT_EQ(sim::Attr(row, column), attrWindow) << row << "," << column;
    EXPECT_EQ(sim::Attr(16, 40), attrNormal);
  }
}

TEST_F(DisketteSeries, AnyKeyStartsTheDisketteAndOnlyYOrNAnswerTheQuestion) {
  StartSeries(" ");  // the diskette is in
  EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
  EXPECT_EQ(sim::Row(24), Padded(" Analyse another diskette for the same file (Y/N)"));
  StartSeries(" qy");            // q is ignored; y asks for the next diskette
  sim::PressScan(sim::kScanF1);  // any key, also one without a character
  EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
  EXPECT_EQ(diskNumber, 2);
  EXPECT_EQ(sim::Row(24), Padded(" Analyse another diskette for the same file (Y/N)"));
}

// A second run's series counts its diskettes from 1 again.
TEST_F(DisketteSeries, EachYesAddsADiskAndTheirLinesContinueThePage) {
  StartSeries(" y nn");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(diskNumber, 2);
  EXPECT_EQ(runTotals.exe, 2);
  // The platform hears of each diskette after its key, before its walk.
  EXPECT_EQ(sim::pc.diskettes, (std::vector<std::string>{"A:1", "A:2"}));
  std::string listing = sim::ReadFile("C:\\TALVIKON.TK!");
  EXPECT_EQ(listing.find("Drive "), std::string::npos);  // diskettes get no summary
  EXPECT_EQ(listing.find('\f'), std::string::npos);

  StartSeries(" y ny");
  QueueAnswers("a", 'A');
  sim::Type("o nn");  // overwrite the first run's listing; one diskette; no more runs
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(diskNumber, 1);
  EXPECT_EQ(runTotals.exe, 3);
}

// Every write of the listing is checked, the page headers', the
// snapshot's and the drive summary's too: the first that fails ends the run
// at once in the fatal error report, the listing cut back to the line before.
// A page goes out in one write when the next one begins (or at the close), so
// a failure on the first page ends the run before the drive is walked.
TEST_F(RunControl, AFailedWriteAnywhereInTheListingEndsTheRunAtOnce) {
  DriveD().AddDirectory("BIN").AddFile("TOOL.EXE", "MZ");
  QueueRun("d", 'N', 'N', 'n');
  ASSERT_EQ(Run(), 0);
  const std::string full = sim::ReadFile("C:\\TALVIKON.TK!");
  struct Case {
    const char* line;  // the start of the line whose write fails
    int32_t directories;
  };
  const Case cases[] = {
      {" 07/01/91", 0},       // the first page's header
      {"\t\tPrinters", 0},    // the snapshot
      {"\f TALVIKON", 2},     // the drive's page header
      {"TOOL     EXE", 2},    // a program line
      {"Directories: 2", 2},  // the drive summary
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    size_t start = full.find(std::string("\r\n") + c.line);
    ASSERT_NE(start, std::string::npos);
    start += 2;
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
    DriveD().AddDirectory("BIN").AddFile("TOOL.EXE", "MZ");
    QueueRun("d", 'N', 'N', 'n');
    sim::pc.writeFault = {static_cast<long>(start) + 3, kDosErrDiskFull};
    EXPECT_EQ(Run(), 101);
    EXPECT_EQ(sim::ReadFile("C:\\TALVIKON.TK!"), full.substr(0, start));
    EXPECT_NE(sim::pc.console.find("   Error no : 39\n"), std::string::npos);
    EXPECT_EQ(runTotals.directories, c.directories);
    EXPECT_EQ(sim::Row(24), std::string(80, ' '));
  }
}

}  // namespace
