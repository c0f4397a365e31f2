/*
 * Drives the SelectDrive dialogue on a simulated screen and checks the drive table it draws, the
 * driveTable records behind it and the answer it stores in runOptions.drive. Tests describe the
 * machine in sim::pc and set the DOS version first, because the version decides which queries are
 * made. Without typed keys the dialogue runs out of input at its prompt, which leaves the finished
 * table on the screen for inspection; with keys it completes and clears the table.
 */
#include "dialogue/drive_survey.h"

#include "sim_fixture.h"

namespace {

class DriveSurvey : public SimTest {
 protected:
  // Version 5.0 is high enough for both the removable and the remote query; tests of older
  // versions override it afterwards.
  void SetUp() override {
    SimTest::SetUp();
    dosMajor = 5;
    dosMinor = 0;
    ScreenOpen();
  }
  // Shows the table and stops at the drive prompt.
  void ShowTable() { EXPECT_THROW(SelectDrive(), sim::OutOfKeys); }
  // The text may be at most 80 characters long: the subtraction is unsigned, and a longer text
  // would ask for a huge string and throw.
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }
  // An AL of 1 answers "fixed", where 0 would mean removable. The remote query succeeds too, and
  // its DX is left alone, so the drive shows as local.
  void Fixed(int number, DiskFreeSpace space) {
    sim::Drive& drive = sim::pc.drives[number - 1];
    drive.exists = true;
    drive.removableOk = true;
    drive.removableAl = 1;
    drive.remoteOk = true;
    drive.space = space;
  }
};

// C: has 4 * 512 * 9000 = 18432000 bytes available. D: has no free clusters, and its column stays
// blank instead of showing 0. The removable drives show no figures at all.
TEST_F(DriveSurvey, ShowsTheTableOfDrives) {
  sim::pc.drives[2].space = {4, 9000, 512, 20480};
  Fixed(4, {4, 0, 512, 20480});
  ShowTable();
  EXPECT_EQ(sim::Row(4).substr(0, 48), " Analyse which drive [all local hard disks]: [_]");
  EXPECT_EQ(sim::Row(6), Padded(" Drive    Capacity    Available       Type       Network"));
  EXPECT_EQ(sim::Row(7), Padded(" -----   ---------    ---------    ----------    -------"));
  EXPECT_EQ(sim::Row(8), Padded("   A:" + std::string(30, ' ') + "Removeable    Local "));
  EXPECT_EQ(sim::Row(9), Padded("   B:" + std::string(30, ' ') + "Removeable    Local "));
  EXPECT_EQ(sim::Row(10), Padded("   C:     41943040     18432000    Fixed         Local "));
  EXPECT_EQ(sim::Row(11), Padded("   D:     41943040                 Fixed         Local "));
  EXPECT_EQ(sim::Row(12), std::string(80, ' '));
  EXPECT_EQ(textScreen.cursorRow, 4);
  EXPECT_EQ(textScreen.cursorColumn, 46);
}

// D: comes to 64 * 512 * 65526 = 2147155968 bytes, just below 2^31, and the cluster count of E: no
// longer fits 16 bits.
TEST_F(DriveSurvey, LargeDrivesShowTheirFullCapacity) {
  Fixed(4, {64, 0, 512, 65526});
  Fixed(5, {8, 0, 512, 250000});
  ShowTable();
  EXPECT_EQ(sim::Row(11), Padded("   D:    2147155968                 Fixed         Local "));
  EXPECT_EQ(sim::Row(12), Padded("   E:    1024000000                 Fixed         Local "));
}

// The removable test needs DOS 3, the remote test DOS 3.1 (minor 10).
// D: answers removable and F: remote; under DOS 2 only A: and B: are set
// removable, by rule.
TEST_F(DriveSurvey, DosVersionDecidesWhichIoctlCallsAreMade) {
  struct Case {
    uint8_t major, minor;
    bool removableAsked, remoteAsked;
    const char* lineF;
  };
  // Version 4.0 guards the comparison: its minor number is below 10, yet the remote query must be
  // made because the major number is above 3.
  const Case cases[] = {
      {2, 0, false, false, "   F:       204800        20480    Fixed         Local "},
      {3, 0, true, false, "   F:       204800        20480    Fixed         Local "},
      {3, 10, true, true, "   F:       204800        20480    Fixed         Remote"},
      {4, 0, true, true, "   F:       204800        20480    Fixed         Remote"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.major} << "." << int{c.minor});
    // Each round needs a fresh machine and table, or flags recorded under one version would
    // survive into the next. The version is set after this call, which puts it back to 5.0.
    SetUp();
    dosMajor = c.major;
    dosMinor = c.minor;
    sim::Drive& d = sim::pc.drives[3];
    d.removableOk = true;
    d.removableAl = 0;
    sim::Drive& f = sim::pc.drives[5];
    f.exists = true;
    f.remoteOk = true;
    // Bit 12 of DX marks a remote drive in the DOS reply.
    f.remoteDx = 0x1000;
    f.space = {4, 10, 512, 100};
    ShowTable();
    EXPECT_EQ(driveTable[0].removable, -1);
    EXPECT_EQ(driveTable[3].removable, c.removableAsked ? -1 : 0);
    EXPECT_EQ(driveTable[5].remote, c.remoteAsked ? -1 : 0);
    EXPECT_EQ(driveTable[5].removable, 0);
    // D: is not marked as existing, so it takes no row even when flagged removable, and F: follows
    // C: on row 11.
    EXPECT_EQ(sim::Row(11), Padded(c.lineF));
  }
}

// A failed call leaves what an earlier run recorded; a good one replaces it.
TEST_F(DriveSurvey, FailedCallsKeepTheFlagsAndFigures) {
  auto fields = [](const DriveInfo& info) {
    return std::vector<long>{info.present,           info.removable,    info.remote,
                             info.sectorsPerCluster, info.freeClusters, info.bytesPerSector,
                             info.totalClusters};
  };
  driveTable[3] = {-1, 0, -1, 4, 7, 512, 99};  // D: both IOCTLs fail, free space answers
  sim::pc.drives[3].removableOk = false;
  sim::pc.drives[3].remoteOk = false;
  sim::pc.drives[3].space = {8, 1, 1024, 10};
  driveTable[4] = {-1, 0, 0, 16, 3, 512, 77};  // E: free space fails
  // The failure is signalled in the sectors-per-cluster field, as DOS does it in AX.
  sim::pc.drives[4].space = {kInvalidDrive, 0, 0, 0};
  driveTable[6] = {-1, -1, 0, 2, 5, 512, 55};  // G: stays removable, never queried
  sim::pc.drives[6].exists = true;
  sim::pc.drives[6].space = {4, 1, 512, 10};
  ShowTable();
  EXPECT_EQ(fields(driveTable[3]), (std::vector<long>{-1, 0, -1, 8, 1, 1024, 10}));
  // Only the present flag changes, from -1 to 0; the old cluster figures remain.
  EXPECT_EQ(fields(driveTable[4]), (std::vector<long>{0, 0, 0, 16, 3, 512, 77}));
  EXPECT_EQ(fields(driveTable[6]), (std::vector<long>{-1, -1, 0, 2, 5, 512, 55}));
}

TEST_F(DriveSurvey, ListsAtMostSixteenDrives) {
  // With A: and B: this makes 22 drives. Rows 8 to 23 hold sixteen, ending at P:, while V: at
  // index 21 is still recorded as present.
  for (int n = 3; n <= 22; ++n) Fixed(n, {4, 1, 512, 10});
  ShowTable();
  EXPECT_EQ(sim::Row(23).substr(0, 5), "   P:");
  EXPECT_EQ(driveTable[21].present, -1);
}

TEST_F(DriveSurvey, EchoesTheAnswerAndClearsTheTable) {
  sim::Type("c");
  sim::PressEnter();
  SelectDrive();
  EXPECT_STREQ(runOptions.drive, "C:");
  EXPECT_EQ(sim::Row(4), Padded(" Analyse which drive [all local hard disks]:  C: "));
  for (int row = 6; row < 24; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' '));
  EXPECT_EQ(sim::Row(24), std::string(80, ' '));

  // Enter alone must also replace the "C:" left by the first answer with an empty string, which is
  // echoed as "All".
  sim::PressEnter();
  SelectDrive();
  EXPECT_STREQ(runOptions.drive, "");
  EXPECT_EQ(sim::Row(4), Padded(" Analyse which drive [all local hard disks]:  All "));
}

}  // namespace
