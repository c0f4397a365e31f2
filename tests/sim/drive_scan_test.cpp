/*
 * Runs ScanDrive on simulated drives and checks the listing it writes and the run counters it
 * moves. Each test builds a drive tree in sim::pc, scans it by number and reads the listing back,
 * mostly through its closing summary. The listing must be open before a scan, and it grows from
 * scan to scan, as runTotals and diskNumber do, so a test that scans several drives sees sums in
 * the counters but the latest drive in the summary.
 */
#include "scan/drive_scan.h"

#include "sim_fixture.h"

namespace {

class DriveScan : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    OpenListing();
    runOptions.displayMode[0] = 'N';
    runOptions.explodeArchives[0] = 'Y';
    listingReport.pageNumber = 1;
  }
  // Drive numbers start at 1 for A:, so 4 is D: and sits at index 3. The space figures are sectors
  // per cluster, free clusters, bytes per sector and total clusters. The returned root lets the
  // caller add files directly.
  sim::Node& AddDrive(int number, DiskFreeSpace space, const std::string& label = "") {
    sim::Drive& drive = sim::pc.drives[number - 1];
    drive.exists = true;
    drive.space = space;
    drive.label = label;
    return drive.root;
  }
  // The seven summary lines at the end of the listing.
  std::vector<std::string> Summary() {
    // At least seven lines must already be in the listing, otherwise the start iterator would lie
    // before the first one.
    std::vector<std::string> lines = ListingLines();
    return std::vector<std::string>(lines.end() - 7, lines.end());
  }
};

// Capacity is 4 * 512 * 10405 = 21309440 and free space 4 * 512 * 2000 = 4096000. The root counts
// as a directory, which makes two with SUB.
TEST_F(DriveScan, WritesThePageAndTheSummaryOfOneDrive) {
  sim::Node& root = AddDrive(4, {4, 2000, 512, 10405}, "MYDISK");
  root.AddFile("A.COM");
  root.AddFile("B.EXE");
  root.AddFile("C.ZIP");
  root.AddDirectory("SUB").AddFile("D.TXT");
  ScanDrive(4);
  EXPECT_EQ(Summary(), (std::vector<std::string>{
                           "",
                           "Drive D: 'MYDISK     '   Capacity:  21309440   Free Space:   4096000",
                           "Directories: 2  Files: 4",
                           "File types: EXE=1, COM=1, BAT=0, PIF=0",
                           "            ZIP=1, ARC=0, PAK=0, Others=1",
                           "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0",
                           "",
                       }));
  // SetUp left pageNumber at 1, and the page then opens with a form feed; the page-break test
  // below resets the run and expects none on its first page.
  EXPECT_EQ(ListingLines()[0][0], '\f');
  EXPECT_EQ(diskNumber, 1);
}

// A label entry's control bytes stand in the summary line as '?'.
TEST_F(DriveScan, ALabelWithControlBytesIsShownWithQuestionMarks) {
  AddDrive(4, {4, 2000, 512, 10405}, "LAB\x07\x1B");
  ScanDrive(4);
  EXPECT_EQ(Summary()[1], "Drive D: 'LAB??      '   Capacity:  21309440   Free Space:   4096000");
}

// 50000 clusters exceed a signed 16-bit count. On E: the free space of 4096000000 exceeds signed
// 32 bits and the capacity of 204800000000 exceeds 32 bits altogether, pushing its column wider.
TEST_F(DriveScan, CapacitiesAreUnsignedAndWide) {
  AddDrive(4, {4, 0, 512, 50000});
  ScanDrive(4);
  EXPECT_EQ(Summary()[1], "Drive D: 'No label'   Capacity: 102400000   Free Space:         0");
  AddDrive(5, {8, 1000000, 512, 50000000});
  ScanDrive(5);
  EXPECT_EQ(Summary()[1], "Drive E: 'No label'   Capacity: 204800000000   Free Space: 4096000000");
}

TEST_F(DriveScan, AppAndAccFilesCountAmongTheOthers) {
  sim::Node& root = AddDrive(4, {4, 0, 512, 100});
  root.AddFile("ONE.APP");
  root.AddFile("TWO.APP");
  runOptions.explodeArchives[0] = 'N';
  ScanDrive(4);
  EXPECT_EQ(Summary()[3], "File types: EXE=0, COM=0, BAT=0, PIF=0");
  EXPECT_EQ(Summary()[4], "            ZIP=0, ARC=0, PAK=0, Others=2");
  EXPECT_EQ(Summary()[5], "Found in archives: Not checked");
}

// Only D: has a label: the drives after it show none of it.
TEST_F(DriveScan, EachDriveShowsOnlyItsOwnFigures) {
  for (int n = 4; n <= 6; ++n) {
    sim::Node& root = AddDrive(n, {4, 0, 512, 100}, n == 4 ? "MYDISK" : "");
    for (int i = 0; i < n; ++i) root.AddFile("F" + std::to_string(i) + ".EXE");
  }
  // Starting the run total at 1000 exposes a summary that prints running totals instead of the
  // drive's own; 4 + 5 + 6 files then make 1015.
  runTotals.files = 1000;
  for (int n = 4; n <= 6; ++n) {
    ScanDrive(n);
    const std::string label = n == 4 ? "MYDISK     " : "No label";
    EXPECT_EQ(Summary()[1], std::string("Drive ") + static_cast<char>('A' + n - 1) + ": '" + label +
                                "'   Capacity:    204800   Free Space:         0");
    EXPECT_EQ(Summary()[2], "Directories: 1  Files: " + std::to_string(n));
    EXPECT_EQ(driveCounts.exe, n);
    // The baseline is the run total as it stood before this drive: 0, 4 and 9 for the three scans.
    EXPECT_EQ(driveBaseline.exe, runTotals.exe - n);
  }
  EXPECT_EQ(diskNumber, 3);
  EXPECT_EQ(runTotals.files, 1015);
}

TEST_F(DriveScan, SkipsUnknownDrivesAndOneSectorClusters) {
  AddDrive(4, {1, 0, 512, 100}).AddFile("A.COM");
  std::string before = Listing();
  ScanDrive(4);
  ScanDrive(9);
  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(diskNumber, 0);
  EXPECT_EQ(runTotals.files, 0);
}

TEST_F(DriveScan, ADriveWithoutProgramsStillGetsItsPage) {
  AddDrive(4, {4, 0, 512, 100});
  ScanDrive(4);
  std::vector<std::string> lines = ListingLines();
  // Eight heading lines and seven summary lines, with no program line between them.
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[6],
            "Program Name     Size    Date     Time   Attr     Directory Path(\\Archive)");
  EXPECT_EQ(lines[9], "Drive D: 'No label'   Capacity:    204800   Free Space:         0");
}

TEST_F(DriveScan, TheSummaryGoesToANewPageAfterLine52) {
  for (int files : {44, 45}) {
    // The second round needs an empty listing and fresh counters, so everything is rebuilt, the
    // standard drives before the listing is opened.
    ResetPcAndRun();
    sim::StandardDrives();
    OpenListing();
    sim::Node& root = AddDrive(4, {4, 0, 512, 100});
    for (int i = 0; i < files; ++i) root.AddFile("P" + std::to_string(100 + i) + ".COM");
    ScanDrive(4);
    std::vector<std::string> lines = ListingLines();
    // 8 header lines and the program lines bring lineCount to 52 or 53.
    size_t pages = 0;
    for (const auto& line : lines) pages += !line.empty() && line[0] == '\f';
    EXPECT_EQ(pages, files == 44 ? 0u : 1u) << files;
    // 44 files give 8 + 44 + 7 = 59 lines; 45 files add a second heading of 8 and give 68.
    EXPECT_EQ(lines.size(), 8u + files + 7 + (files == 44 ? 0 : 8));
  }
}

}  // namespace
