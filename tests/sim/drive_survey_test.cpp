#include "dialogue/drive_survey.h"

#include "sim_fixture.h"

namespace {

class DriveSurvey : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    dosMajor = 5;
    dosMinor = 0;
    ScreenOpen();
  }
  // Shows the table and stops at the drive prompt.
  void ShowTable() { EXPECT_THROW(SelectDrive(), sim::OutOfKeys); }
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }
  void Fixed(int number, DiskFreeSpace space) {
    sim::Drive& drive = sim::pc.drives[number - 1];
    drive.exists = true;
    drive.removableOk = true;
    drive.removableAl = 1;
    drive.remoteOk = true;
    drive.space = space;
  }
};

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

TEST_F(DriveSurvey, LargeDrivesShowTheirFullCapacity) {
  Fixed(4, {64, 0, 512, 65526});
  Fixed(5, {8, 0, 512, 250000});
  ShowTable();
  EXPECT_EQ(sim::Row(11), Padded("   D:    2147155968                 Fixed         Local "));
  EXPECT_EQ(sim::Row(12), Padded("   E:    1024000000                 Fixed         Local "));
}

TEST_F(DriveSurvey, NetworkDrivesAreRemoteUnderDosFour) {
  dosMajor = 4;
  sim::Drive& f = sim::pc.drives[5];
  f.exists = true;
  f.remoteOk = true;
  f.remoteDx = 0x1000;
  f.space = {4, 10, 512, 100};
  ShowTable();
  EXPECT_EQ(sim::Row(11), Padded("   F:       204800        20480    Fixed         Remote"));
  EXPECT_EQ(driveTable[5].remote, -1);
  EXPECT_EQ(driveTable[5].removable, 0);
}

TEST_F(DriveSurvey, DosTwoMakesNoIoctlCalls) {
  dosMajor = 2;
  sim::pc.drives[2].removableAl = 0;  // would be removable if asked
  sim::pc.drives[5].remoteDx = 0x1000;
  sim::pc.drives[5].remoteOk = true;
  sim::pc.drives[5].space = {4, 10, 512, 100};
  ShowTable();
  EXPECT_EQ(driveTable[0].removable, -1);
  EXPECT_EQ(driveTable[2].removable, 0);
  EXPECT_EQ(sim::Row(11), Padded("   F:       204800        20480    Fixed         Local "));
}

TEST_F(DriveSurvey, FailedCallsKeepTheFlagsAndFigures) {
  driveTable[3] = {-1, 0, -1, 4, 7, 512, 99};
  sim::pc.drives[3].removableOk = false;
  sim::pc.drives[3].remoteOk = false;
  sim::pc.drives[3].space = {4, 1, 512, 10};
  sim::pc.drives[4].space = {kInvalidDrive, 0, 0, 0};
  driveTable[4] = {-1, 0, 0, 4, 1, 512, 10};
  ShowTable();
  EXPECT_EQ(driveTable[3].remote, -1);
  EXPECT_EQ(driveTable[3].totalClusters, 10u);
  EXPECT_EQ(driveTable[4].present, 0);
  EXPECT_EQ(driveTable[4].totalClusters, 10u);
}

TEST_F(DriveSurvey, ListsAtMostSixteenDrives) {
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

  sim::PressEnter();
  SelectDrive();
  EXPECT_STREQ(runOptions.drive, "");
  EXPECT_EQ(sim::Row(4), Padded(" Analyse which drive [all local hard disks]:  All "));
}

}  // namespace
