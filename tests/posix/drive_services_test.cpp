// DOS drive services on the host: version, IOCTL removable and remote, free
// space and the current drive.
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "dos_test_tree.h"
#include "platform/posix/hostfs/drive_table.h"

namespace {

// Asks the DOS drive calls about a fixed map of C:, D:, F: and G: and checks both their answers
// and how they refuse a drive. The IOCTL calls refuse with false and errorNumber, the free space
// call with kInvalidDrive in sectorsPerCluster. The arithmetic behind free space is tested apart,
// on plain numbers.
class DriveServices : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    MakeDir("c");
    MakeDir("cd");
    MakeDir("share");
    // Nothing makes the directory "missing", so G: is named in the map but has to be refused like
    // a letter that is not.
    UseDrives("C=" + Path("c") + ";D=" + Path("cd") + ",removable;F=" + Path("share") +
              ",remote;G=" + Path("missing"));
  }
};

TEST_F(DriveServices, HostIsDos5) {
  DosVersion version = DosGetVersion();
  EXPECT_EQ(version.major, 5);
  EXPECT_EQ(version.minor, 0);
}

TEST_F(DriveServices, IoctlAnswersForNamedDrivesOnly) {
  struct {
    int drive;
    bool ok;
    uint8_t al;
    uint16_t dx;
  } const cases[] = {
      {3, true, 1, 0},       // C: fixed, local
      {4, true, 0, 0},       // D: removable
      {6, true, 1, 0x1000},  // F: remote
      {5, false, 0, 0},      // E: not named
      {7, false, 0, 0},      // G: its directory is missing
      {27, false, 0, 0},
  };
  for (const auto& c : cases) {
    // The filler values are none of the expected answers, so a call that reports success without
    // writing its result is caught.
    uint8_t al = 0xAA;
    uint16_t dx = 0xAAAA;
    errorNumber = 0;
    EXPECT_EQ(DosIoctlRemovable(c.drive, &al), c.ok) << c.drive;
    EXPECT_EQ(DosIoctlRemote(c.drive, &dx), c.ok) << c.drive;
    if (c.ok) {
      EXPECT_EQ(al, c.al) << c.drive;
      EXPECT_EQ(dx, c.dx) << c.drive;
    } else {
      EXPECT_EQ(errorNumber, kDosErrInvalidDrive) << c.drive;
    }
  }
}

TEST_F(DriveServices, FreeSpaceOfTheDriveDirectory) {
  DiskFreeSpace space = DosGetDiskFreeSpace(3);
  struct statvfs fs;
  ASSERT_EQ(::statvfs(Path("c").c_str(), &fs), 0);
  ASSERT_NE(space.sectorsPerCluster, kInvalidDrive);
  EXPECT_EQ(space.bytesPerSector, 512);
  uint64_t capacity = uint64_t{space.sectorsPerCluster} * 512 * space.totalClusters;
  uint64_t hostCapacity = uint64_t{fs.f_blocks} * fs.f_frsize;
  // Whole clusters may leave a remainder of the host's size uncounted, but no more than one
  // cluster. The subtraction is unsigned: a DOS capacity above the host's would wrap to a huge
  // number and fail as well.
  EXPECT_LE(hostCapacity - capacity, uint64_t{space.sectorsPerCluster} * 512);
  EXPECT_EQ(DosGetDiskFreeSpace(5).sectorsPerCluster, kInvalidDrive);
  EXPECT_EQ(DosGetDiskFreeSpace(7).sectorsPerCluster, kInvalidDrive);
}

TEST_F(DriveServices, CurrentDriveHoldsTheCurrentDirectory) {
  MakeDir("c/deeper");
  ASSERT_EQ(::chdir(Path("c/deeper").c_str()), 0);
  // Drive 0 asks for the current drive, found from a directory below C:'s root.
  EXPECT_EQ(FindDrive(0), FindDrive(3));
  ASSERT_EQ(::chdir(root.c_str()), 0);  // on no drive
  EXPECT_EQ(FindDrive(0), nullptr);
  EXPECT_EQ(DosGetDiskFreeSpace(0).sectorsPerCluster, kInvalidDrive);
}

struct SpaceCase {
  const char* what;
  uint64_t fragment, blocks, available;
  DiskFreeSpace expected;
};

// Cluster counts must fit 32 bits. 64 TiB is 2^34 blocks of 8 sectors; doubling the cluster three
// times to 64 sectors brings the total to 2^31. With 512-byte fragments a cluster is two sectors
// and odd counts round down: 1001 gives 500, 11 gives 5.
TEST(DiskSpace, StatvfsFiguresAsDosClusters) {
  const SpaceCase cases[] = {
      {"4 KiB fragments", 4096, 1000, 250, {8, 250, 512, 1000}},
      {"1 MiB network blocks", 1 << 20, 10, 3, {2048, 3, 512, 10}},
      {"512-byte fragments pair up", 512, 1001, 11, {2, 5, 512, 500}},
      {"64 TiB in 4 KiB blocks", 4096, 1ULL << 34, 1ULL << 33, {64, 1U << 30, 512, 1U << 31}},
  };
  for (const SpaceCase& c : cases) {
    DiskFreeSpace got = DiskSpaceFromCounts(c.fragment, c.blocks, c.available);
    EXPECT_EQ(got.sectorsPerCluster, c.expected.sectorsPerCluster) << c.what;
    EXPECT_EQ(got.freeClusters, c.expected.freeClusters) << c.what;
    EXPECT_EQ(got.bytesPerSector, c.expected.bytesPerSector) << c.what;
    EXPECT_EQ(got.totalClusters, c.expected.totalClusters) << c.what;
  }
}

}  // namespace
