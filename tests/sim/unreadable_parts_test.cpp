// Parts of a disk that cannot be read, on the simulated PC: each directory
// or drive is named once on standard error with the host's reason, what was
// read before the fault stays listed, drives passed over say why, and the
// run that named anything ends with status 1.
#include "scan/unreadable_parts.h"

#include <string>
#include <vector>

#include "control/batch_run.h"
#include "control/program.h"
#include "control/run_steps.h"
#include "platform/command_line.h"
#include "scan/tree_walk.h"
#include "sim_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class UnreadableParts : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning('N');
    runOptions.explodeArchives[0] = 'N';
    // The listing is on C:; the walked drive is D:, a host directory.
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.space = {4, 100, 512, 1000};
    sim::pc.hostRoots[3] = "/srv/d";
  }
  sim::Node& Root() { return sim::pc.drives[3].root; }
  void Walk() {
    std::snprintf(scanPath, sizeof scanPath, "D:\\");
    WalkDirectory();
  }
  // The name columns and the directory of each listing line.
  Lines Listed() {
    Lines names;
    for (const std::string& line : ListingLines())
      names.push_back(line.substr(0, 12) + " " + line.substr(50));
    return names;
  }
};

TEST_F(UnreadableParts, ADirectoryThatCannotBeReadIsNamedAndTheWalkGoesOn) {
  sim::Node& locked = Root().AddDirectory("LOCKED");
  locked.AddFile("X.COM");
  locked.unreadable = true;
  Root().AddDirectory("OPEN").AddFile("Z.COM");
  Walk();
  EXPECT_EQ(Listed(), (Lines{"Z        COM D:\\OPEN\\"}));
  EXPECT_EQ(runTotals.directories, 3);
  EXPECT_EQ(sim::pc.errorStream, "talvikon: D:\\LOCKED\\ (/srv/d/LOCKED): Permission denied\n");
  EXPECT_EQ(UnreadablePartCount(), 1);
}

// The search of DATA fails once it has passed some of its entries (".",
// "..", four programs, then SUB): what it gave is listed, and DATA is named
// once though both of its passes meet the fault.
TEST_F(UnreadableParts, ASearchThatFailsPartWayKeepsTheEntriesBeforeIt) {
  const struct {
    int faultAfter;
    Lines listed;
  } cases[] = {
      {0, {}},
      {4, {"A        COM D:\\DATA\\", "B        COM D:\\DATA\\"}},
      {6,
       {"A        COM D:\\DATA\\", "B        COM D:\\DATA\\", "C        COM D:\\DATA\\",
        "D        COM D:\\DATA\\"}},
      {7,
       {"A        COM D:\\DATA\\", "B        COM D:\\DATA\\", "C        COM D:\\DATA\\",
        "D        COM D:\\DATA\\", "E        COM D:\\DATA\\SUB\\"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.faultAfter);
    SetUp();
    sim::Node& data = Root().AddDirectory("DATA");
    for (const char* name : {"A.COM", "B.COM", "C.COM", "D.COM"}) data.AddFile(name);
    data.AddDirectory("SUB").AddFile("E.COM");
    data.searchFaultAfter = c.faultAfter;
    data.faultText = "Input/output error";
    Root().AddFile("LAST.COM");
    Walk();
    Lines expected = {"LAST     COM D:\\"};
    expected.insert(expected.end(), c.listed.begin(), c.listed.end());
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(sim::pc.errorStream, "talvikon: D:\\DATA\\ (/srv/d/DATA): Input/output error\n");
    EXPECT_EQ(UnreadablePartCount(), 1);
  }
}

// A root that cannot be searched at all holds no disk; an empty one is no
// fault.
TEST_F(UnreadableParts, ARootThatCannotBeSearchedIsADriveWithoutADisk) {
  Walk();
  EXPECT_EQ(sim::pc.errorStream, "");
  sim::pc.drives[3].exists = false;
  Walk();
  EXPECT_EQ(sim::pc.errorStream, "talvikon: D:\\: no disk in the drive\n");
  EXPECT_EQ(runTotals.directories, 2);
}

// Levels of nine characters: those whose path still fits the walk's
// buffers are walked, and the first that does not is named, not entered.
TEST_F(UnreadableParts, DirectoriesTooDeepForThePathsAreNamedNotEntered) {
  sim::Node* node = &Root();
  std::string path = "D:\\", hostPath = "/srv/d";
  std::string firstTooDeep;
  int fitting = 0;
  for (int depth = 0; depth < 600; ++depth) {
    std::string name = "LEVEL" + std::to_string(100 + depth % 100);
    node = &node->AddDirectory(name);
    node->AddFile("P.COM");
    path += name + "\\";
    hostPath += "/" + name;
    // The walk's buffers hold a path and "*.*" behind it.
    if (path.size() + 3 < kPathCapacity)
      ++fitting;
    else if (firstTooDeep.empty())
      firstTooDeep = path + " (" + hostPath + ")";
  }
  Walk();
  EXPECT_EQ(runTotals.directories, fitting + 1);
  EXPECT_EQ(runTotals.com, fitting);
  EXPECT_EQ(sim::pc.errorStream,
            "talvikon: " + firstTooDeep + ": path too long to walk (over 4092 characters)\n");
  EXPECT_STREQ(scanPath, "D:\\*.*");
}

// Drives the run was to audit and did not: named with the reason, and "no
// disk was audited" when no drive was; letters that are no drive are
// passed over in silence when every local hard disk was asked for.
TEST_F(UnreadableParts, DrivesPassedOverAreNamedWithTheirReason) {
  const struct {
    const char* drive;
    Lines errors;
  } cases[] = {
      {"D:",
       {"talvikon: D: (/srv/d): clusters of one sector each, as on diskettes and RAM disks: "
        "the drive was passed over",
        "talvikon: no disk was audited"}},
      {"E:",
       {"talvikon: E: (/missing): No such file or directory; the drive was not audited",
        "talvikon: no disk was audited"}},
      {"Q:",
       {"talvikon: Q: not a drive of this run; the drive was not audited",
        "talvikon: no disk was audited"}},
      {"",
       {"talvikon: D: (/srv/d): clusters of one sector each, as on diskettes and RAM disks: "
        "the drive was passed over",
        "talvikon: E: (/missing): No such file or directory; the drive was not audited"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    SetUp();
    sim::pc.drives[3].space.sectorsPerCluster = 1;
    sim::pc.drives[4].problem = "No such file or directory";
    sim::pc.hostRoots[4] = "/missing";
    std::snprintf(runOptions.drive, sizeof runOptions.drive, "%s", c.drive);
    ScanHardDisks();
    Lines errors;
    for (size_t at = 0, end; (end = sim::pc.errorStream.find('\n', at)) != std::string::npos;
         at = end + 1)
      errors.push_back(sim::pc.errorStream.substr(at, end - at));
    EXPECT_EQ(errors, c.errors);
  }
}

TEST_F(UnreadableParts, NoLocalHardDiskToAuditIsSaid) {
  for (DriveInfo& info : driveTable) info.remote = -1;
  ScanHardDisks();
  EXPECT_EQ(sim::pc.errorStream, "talvikon: no disk was audited: no drive is a local hard disk\n");
  EXPECT_EQ(UnreadablePartCount(), 1);
}

class UnreadablePartsRun : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    sim::pc.hostRoots[2] = "/srv/c";
    sim::Node& root = sim::pc.drives[2].root;
    root.AddFile("COMMAND.COM", "MZ");
    sim::Node& locked = root.AddDirectory("LOCKED");
    locked.AddFile("X.COM");
    locked.unreadable = true;
  }
  // ProgramMain's status, or the status it ended the program with.
  static int Run() {
    try {
      return ProgramMain();
    } catch (const sim::ProgramExit& exit) {
      return exit.status;
    }
  }
  static void BatchOptions() {
    commandLine.batch = true;
    commandLine.machineId = "Lab PC 3";
    commandLine.outputName = "C:\\LISTING.TK!";
    commandLine.displayMode = "N";
  }
};

// The run goes on past the part it could not read, lists everything else,
// and ends with status 1: without the screen, and with it, where the line
// waits for the screen to close.
TEST_F(UnreadablePartsRun, ARunThatNamedAPartEndsWithStatusOne) {
  const std::string named = "talvikon: C:\\LOCKED\\ (/srv/c/LOCKED): Permission denied\n";
  BatchOptions();
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Listing().find("COMMAND  COM"), std::string::npos);
  EXPECT_EQ(sim::pc.errorStream, named);

  ResetPcAndRun();
  sim::StandardDrives();
  SetUp();
  for (const char* answer :
       {"", "\bN", "", "Lab PC 3", "\b\b\b\b\b\b\b\b\b\b\b\bC:\\LISTING.TK!"}) {
    sim::Type(answer);
    sim::PressEnter();
  }
  sim::Type("n");
  EXPECT_EQ(Run(), 1);
  EXPECT_NE(Listing().find("COMMAND  COM"), std::string::npos);
  EXPECT_EQ(sim::pc.errorStream, named);

  ResetPcAndRun();
  sim::StandardDrives();
  sim::pc.drives[2].root.AddFile("COMMAND.COM", "MZ");
  BatchOptions();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(sim::pc.errorStream, "");
}

// A drive letter that is no drive of the run would audit nothing: refused
// before anything is written. A: and B:, the diskette drives, always are.
TEST_F(UnreadablePartsRun, ADriveOptionThatIsNoDriveIsAUsageError) {
  const struct {
    const char* drive;
    int status;
  } cases[] = {{"Q", 2}, {"1", 2}, {"@", 2}, {"c", 1}, {"A", 1}, {"all", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drive);
    ResetPcAndRun();
    sim::StandardDrives();
    SetUp();
    BatchOptions();
    commandLine.drive = c.drive;
    EXPECT_EQ(Run(), c.status);
    if (c.status == 2) {
      EXPECT_EQ(sim::pc.errorStream, std::string("talvikon: option '--drive' names ") +
                                         static_cast<char>(c.drive[0]) +
                                         ":, which is not a drive of this run\n"
                                         "Try 'talvikon --help' for more information.\n");
      EXPECT_EQ(sim::Row(0), std::string(80, ' '));
      EXPECT_EQ(sim::pc.opened, std::vector<std::string>{});
    }
  }
}

}  // namespace
