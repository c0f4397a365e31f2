// What Find First/Next show of a host directory: order, attributes, dates
// and sizes.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "dos_test_tree.h"

namespace {

using Lines = std::vector<std::string>;

class DosView : public DosTree {};

TEST_F(DosView, SubdirectoryStartsWithDotsThenNamesInDosOrder) {
  MakeDir("sub");
  for (const char* name : {"zeta.txt", "Alpha.txt", "B", "!bang", "a-b", "long name.doc"})
    MakeFile(std::string("sub/") + name);
  MakeDir("sub/INNER");
  EXPECT_EQ(Names("C:\\SUB\\*.*", 0x10),
            (std::vector<std::string>{".", "..", "!BANG", "A-B", "ALPHA.TXT", "B", "INNER",
                                      "LONGNA~1.DOC", "ZETA.TXT"}));
}

TEST_F(DosView, RootHasNoDotEntries) {
  MakeFile("a.txt");
  MakeDir("dir");
  EXPECT_EQ(Names("C:\\*.*", 0xFF), (std::vector<std::string>{"A.TXT", "DIR"}));
}

TEST_F(DosView, RootShowsItsLabelFirstInDosForm) {
  UseDrives("C=" + root + ",label=My Disk.2024");
  MakeFile("a.txt", "abc");
  EXPECT_EQ(Found("C:\\*.*", 0xFF), (Lines{"MY_DISK_.202 08 0", "A.TXT        20 3"}));
  EXPECT_EQ(Found("C:\\*.*", 0x08), (Lines{"MY_DISK_.202 08 0"}));
  EXPECT_EQ(Found("C:\\*.*", 0x00), (Lines{"A.TXT        20 3"}));
}

TEST_F(DosView, AttributesTellWhatTheWalkMustNotEnterOrOpen) {
  MakeDir("d");
  MakeFile("d/plain.txt", "hello");
  MakeFile("d/locked.txt", "ro");
  ASSERT_EQ(::chmod(Path("d/locked.txt").c_str(), 0444), 0);
  MakeFile("d/.profile", "12");
  MakeDir("d/sub");
  MakeDir("d/fixed");
  ASSERT_EQ(::chmod(Path("d/fixed").c_str(), 0555), 0);
  ASSERT_EQ(::symlink("sub", Path("d/tosub").c_str()), 0);
  ASSERT_EQ(::symlink("plain.txt", Path("d/tofile").c_str()), 0);
  ASSERT_EQ(::symlink("loop", Path("d/loop").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", Path("d/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("d/pipe.zip").c_str(), 0644), 0);
  EXPECT_EQ(Found("C:\\D\\*.*", 0xFF),
            (Lines{
                ".            10 0", "..           10 0",
                "DANGLING     04 0",  // link to nothing
                "FIXED        10 0",  // owner may not write: still entered
                "LOCKED.TXT   21 2",  // read-only file
                "LOOP         04 0",  // link loop
                "PIPE.ZIP     04 0",  // fifo
                "PLAIN.TXT    20 5",
                "PROFIL~1     22 2",  // dot-file: hidden
                "SUB          10 0",
                "TOFILE       20 5",  // link to a file: the file
                "TOSUB        14 0",  // link to a directory
            }));
}

TEST_F(DosView, MountPointOfAnotherFileSystemIsSystem) {
  MakeDir("m");
  MakeDir("m/other");
  if (::mount("tmpfs", Path("m/other").c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  Lines found = Found("C:\\M\\*.*", 0xFF);
  ::umount(Path("m/other").c_str());
  EXPECT_EQ(found, (Lines{".            10 0", "..           10 0", "OTHER        14 0"}));
}

struct DateCase {
  const char* what;
  int year, month, day, hour, minute, second;
  uint16_t date, time;
};

const DateCase kDates[] = {
    {"ordinary", 2001, 2, 3, 4, 5, 6, (21 << 9) | (2 << 5) | 3, (4 << 11) | (5 << 5) | 3},
    {"first DOS day", 1980, 1, 1, 0, 0, 0, (1 << 5) | 1, 0},
    {"before 1980", 1970, 1, 2, 12, 0, 0, (1 << 5) | 1, 0},
    {"after 2107", 2150, 6, 1, 8, 0, 0, (127 << 9) | (12 << 5) | 31, (23 << 11) | (58 << 5)},
    {"odd second", 2020, 12, 31, 23, 59, 59, (40 << 9) | (12 << 5) | 31,
     (23 << 11) | (59 << 5) | 29},
};

TEST_F(DosView, DatesAreLocalAndClampedToDosRange) {
  for (const DateCase& c : kDates) {
    MakeFile("dated");
    struct tm local = {};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = -1;
    SetTime("dated", std::mktime(&local));
    FindRecord record;
    ASSERT_TRUE(DosFindFirst("C:\\DATED", 0, &record)) << c.what;
    EXPECT_EQ(record.date, c.date) << c.what;
    EXPECT_EQ(record.time, c.time) << c.what;
  }
}

TEST_F(DosView, SizeAbove4GiBIsShownInFull) {
  int fd = ::open(Path("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  const off_t size = (5LL << 30) + 7;
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  EXPECT_EQ(Found("C:\\BIG.DAT", 0), (Lines{"BIG.DAT      20 5368709127"}));
}

TEST_F(DosView, ChangedDirectoryIsReadAgainByTheNextSearch) {
  MakeFile("one.txt");
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"ONE.TXT"}));
  MakeFile("two.txt");
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
}

}  // namespace

namespace {

TEST(DosStamp, TimesBeyondTheCalendarStayInRange) {
  uint16_t date = 0, time = 0;
  DosStampOf(INT64_MAX / 2, &date, &time);
  EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(time, (23 << 11) | (58 << 5));
  DosStampOf(INT64_MIN / 2, &date, &time);
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

}  // namespace
