// A drive is served by the backend its letter holds: a backend of the test's
// own gets every DOS service of its drive, and the handles and searches it
// gave out keep going to it while host drives go on as before.
#include "platform/posix/drive_backend.h"

#include <cstring>
#include <string>

#include "dos_test_tree.h"
#include "platform/host.h"

namespace {

std::string calls;  // what the test backend was asked, one "name(args);" each

void Log(const std::string& call) { calls += call + ";"; }

bool FakeFindFirst(const char* pattern, uint8_t mask, FindRecord* record) {
  Log("findFirst(" + std::string(pattern) + "," + std::to_string(mask) + ")");
  std::memset(record, 0, sizeof *record);
  record->searchSlot = kBackendSlotBits;  // every bit a backend has
  std::strcpy(record->name, "ONE.COM");
  return true;
}

bool FakeFindNext(FindRecord* record) {
  Log("findNext(" + std::to_string(record->searchSlot == kBackendSlotBits) + ")");
  if (std::strcmp(record->name, "ONE.COM") != 0) {
    errorNumber = kDosErrNoMoreFiles;
    return false;
  }
  std::strcpy(record->name, "TWO.COM");
  return true;
}

int FakeOpen(const char* name, const char* mode) {
  Log("open(" + std::string(name) + "," + mode + ")");
  return 41;
}
long FakeRead(int file, void*, size_t n) {
  Log("read(" + std::to_string(file) + "," + std::to_string(n) + ")");
  return 0;
}
bool FakeSeekForward(int file, uint64_t distance) {
  Log("seekForward(" + std::to_string(file) + "," + std::to_string(distance) + ")");
  return true;
}
bool FakeSeekFromStart(int file, uint64_t offset) {
  Log("seekFromStart(" + std::to_string(file) + "," + std::to_string(offset) + ")");
  return true;
}
bool FakeSeekToEnd(int file, uint64_t* position) {
  Log("seekToEnd(" + std::to_string(file) + ")");
  *position = 77;
  return true;
}
int FakeClose(int file) {
  Log("close(" + std::to_string(file) + ")");
  return 0;
}
bool FakeRemovable(int drive, uint8_t* al) {
  Log("ioctlRemovable(" + std::to_string(drive) + ")");
  *al = 0;
  return true;
}
bool FakeRemote(int drive, uint16_t* dx) {
  Log("ioctlRemote(" + std::to_string(drive) + ")");
  *dx = 0x1000;
  return true;
}
DiskFreeSpace FakeFreeSpace(int drive) {
  Log("diskFreeSpace(" + std::to_string(drive) + ")");
  return {8, 1, 512, 2};
}
bool FakeHostPath(const char* dosPath, char* out, size_t size, size_t* hostLength) {
  Log("hostPath(" + std::string(dosPath) + ")");
  std::snprintf(out, size, "fake::%s", dosPath + 2);
  *hostLength = 4;
  return true;
}
void FakeDistrust() { Log("distrust()"); }

const DriveBackend fakeBackend = {
    "fake",        FakeFindFirst,   FakeFindNext,      FakeOpen,      FakeRead,
    nullptr,       FakeSeekForward, FakeSeekFromStart, FakeSeekToEnd, FakeClose,
    FakeRemovable, FakeRemote,      FakeFreeSpace,     FakeHostPath,  FakeDistrust,
};

constexpr int kDriveM = 13;

class DriveBackends : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    calls.clear();
    SetDriveBackend(kDriveM, &fakeBackend);
  }
};

TEST_F(DriveBackends, EveryServiceOfTheDriveGoesToItsBackend) {
  FindRecord record;
  ASSERT_TRUE(DosFindFirst("m:\\*.*", 0x16, &record));
  EXPECT_STREQ(record.name, "ONE.COM");
  FindRecord copy = record;
  ASSERT_TRUE(DosFindNext(&copy));
  EXPECT_STREQ(copy.name, "TWO.COM");
  EXPECT_FALSE(DosFindNext(&copy));
  EXPECT_EQ(errorNumber, kDosErrNoMoreFiles);

  int handle = DosOpenFile("M:\\X.ZIP", "rb");
  ASSERT_GE(handle, 0);
  char byte;
  uint64_t end = 0;
  EXPECT_EQ(DosReadFile(handle, &byte, 1), 0);
  EXPECT_TRUE(DosSeekForward(handle, 5));
  EXPECT_TRUE(DosSeekFromStart(handle, 6));
  EXPECT_TRUE(DosSeekToEnd(handle, &end));
  EXPECT_EQ(end, 77u);
  EXPECT_EQ(DosWriteFile(handle, "x", 1), -1);  // a backend without writes
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(DosCloseFile(handle), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);

  uint8_t al = 1;
  uint16_t dx = 0;
  EXPECT_TRUE(DosIoctlRemovable(kDriveM, &al));
  EXPECT_EQ(al, 0);
  EXPECT_TRUE(DosIoctlRemote(kDriveM, &dx));
  EXPECT_EQ(dx, 0x1000);
  EXPECT_EQ(DosGetDiskFreeSpace(kDriveM).totalClusters, 2u);
  char where[64];
  size_t hostLength = 0;
  ASSERT_TRUE(HostPathOfDosPath("M:\\X.ZIP", where, sizeof where, &hostLength));
  EXPECT_STREQ(where, "fake::\\X.ZIP");
  EXPECT_EQ(hostLength, 4u);
  DistrustDrives();

  EXPECT_EQ(calls,
            "findFirst(m:\\*.*,22);findNext(1);findNext(1);"
            "open(M:\\X.ZIP,rb);read(41,1);seekForward(41,5);seekFromStart(41,6);seekToEnd(41);"
            "close(41);ioctlRemovable(13);ioctlRemote(13);diskFreeSpace(13);"
            "hostPath(M:\\X.ZIP);distrust();");
}

// A search and a file keep their backend: the host drive's search and file
// and the test drive's go on side by side, and even after the letter was
// given back to the host directories the test drive's search still reaches it.
TEST_F(DriveBackends, HandlesAndSearchesRememberTheirBackend) {
  MakeFile("a.com", "abc");
  MakeFile("b.com", "def");
  FindRecord host, fake;
  ASSERT_TRUE(DosFindFirst("C:\\*.COM", 0x00, &host));
  ASSERT_TRUE(DosFindFirst("M:\\*.COM", 0x00, &fake));
  int hostFile = DosOpenFile("C:\\A.COM", "rb");
  int fakeFile = DosOpenFile("M:\\A.COM", "rb");
  ASSERT_GE(hostFile, 0);
  ASSERT_GE(fakeFile, 0);
  EXPECT_NE(hostFile, fakeFile);
  SetDriveBackend(kDriveM, nullptr);
  std::string first = host.name;
  ASSERT_TRUE(DosFindNext(&host));
  EXPECT_EQ(first + " " + host.name, "A.COM B.COM");
  EXPECT_FALSE(DosFindNext(&host));
  ASSERT_TRUE(DosFindNext(&fake));
  EXPECT_STREQ(fake.name, "TWO.COM");
  char text[4] = {};
  EXPECT_EQ(DosReadFile(hostFile, text, 3), 3);
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(DosReadFile(fakeFile, text, 3), 0);
  EXPECT_EQ(DosCloseFile(fakeFile), 0);
  EXPECT_EQ(DosCloseFile(hostFile), 0);
  EXPECT_EQ(calls, "findFirst(M:\\*.COM,0);open(M:\\A.COM,rb);findNext(1);read(41,3);close(41);");
  // M: is a host letter again, and the map names no M:.
  uint8_t al;
  EXPECT_FALSE(DosIoctlRemovable(kDriveM, &al));
  EXPECT_EQ(errorNumber, kDosErrInvalidDrive);
  EXPECT_FALSE(DosFindFirst("M:\\*.*", 0xFF, &fake));
  EXPECT_EQ(errorNumber, kDosErrPathNotFound);
}

}  // namespace
