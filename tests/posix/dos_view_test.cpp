// What Find First/Next show of a host directory: order, attributes, dates
// and sizes.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/skip.h"
#include "dos_test_tree.h"

namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the fixture; each test starts from an empty C: drive.
class DosView : public DosTree {};

TEST_F(DosView, SubdirectoryStartsWithDotsThenNamesInDosOrder) {
  MakeDir("sub");
  for (const char* name : {"zeta.txt", "Alpha.txt", "B", "!bang", "a-b", "long name.doc"})
    MakeFile(std::string("sub/") + name);
  MakeDir("sub/INNER");
  // The order is that of the DOS names, not of creation: zeta.txt was made first and comes last,
  // and A-B precedes ALPHA.TXT because '-' sorts before 'L'. Mask 0x10 lets the directories, dots
  // included, join the plain files.
  EXPECT_EQ(Names("C:\\SUB\\*.*", 0x10),
            (std::vector<std::string>{".", "..", "!BANG", "A-B", "ALPHA.TXT", "B", "INNER",
                                      "LONGNA~1.DOC", "ZETA.TXT"}));
}

TEST_F(DosView, RootHasNoDotEntries) {
  MakeFile("a.txt");
  MakeDir("dir");
  // With every mask bit set no attribute can hide an entry, so the missing dots are due to the
  // root alone.
  EXPECT_EQ(Names("C:\\*.*", 0xFF), (std::vector<std::string>{"A.TXT", "DIR"}));
}

TEST_F(DosView, RootShowsItsLabelFirstInDosForm) {
  UseDrives("C=" + root + ",label=My Disk.2024");
  MakeFile("a.txt", "abc");
  // The label becomes MY_DISK_2024, is cut to 11 characters, and gets a dot after the eighth as a
  // file name would: MY_DISK_ and 202.
  EXPECT_EQ(Found("C:\\*.*", 0xFF), (Lines{"MY_DISK_.202 08 0", "A.TXT        20 3"}));
  // Mask 0x08 alone asks for the label and nothing else, while mask 0x00 below leaves it out.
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
  // The link names itself, so resolving it never reaches a file.
  ASSERT_EQ(::symlink("loop", Path("d/loop").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", Path("d/dangling").c_str()), 0);
  ASSERT_EQ(::mkfifo(Path("d/pipe.zip").c_str(), 0644), 0);
  // Attributes add up: 21 is archive (20) plus read-only (01), 22 is archive plus hidden (02), and
  // 14 is directory (10) plus system (04). TOFILE shows 5, the size of its target's "hello", not
  // the length of the link text. The fifo is marked system despite its .ZIP name, since opening a
  // fifo for reading can wait for a writer.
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
    SKIP_OR_FAIL("cannot mount a tmpfs here (" << std::strerror(errno) << ")");
  // The result is taken while the mount is in place and compared after the unmount, so nothing is
  // left mounted when TearDown gives up the tree.
  Lines found = Found("C:\\M\\*.*", 0xFF);
  ::umount(Path("m/other").c_str());
  EXPECT_EQ(found, (Lines{".            10 0", "..           10 0", "OTHER        14 0"}));
}

// A directory bind-mounted inside the tree has the device number of its
// parent, and is a mount point all the same.
TEST_F(DosView, BindMountOfADirectoryOfTheSameFileSystemIsSystem) {
  MakeDir("m");
  MakeDir("m/src");
  MakeFile("m/src/IN.COM");
  MakeDir("m/bound");
  if (::mount(Path("m/src").c_str(), Path("m/bound").c_str(), nullptr, MS_BIND, nullptr) != 0)
    SKIP_OR_FAIL("cannot bind-mount here (" << std::strerror(errno) << ")");
  Lines found = Found("C:\\M\\*.*", 0xFF);
  ::umount(Path("m/bound").c_str());
  // BOUND and SRC are the same directory, yet only BOUND is marked system: the mark belongs to the
  // mount point, not to what is mounted there.
  EXPECT_EQ(found, (Lines{".            10 0", "..           10 0", "BOUND        14 0",
                          "SRC          10 0"}));
}

// The process's time zone for one scope, given as a POSIX rule so that no
// zone database is needed; the zone it found is restored at the end.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    const char* found = std::getenv("TZ");
    hadZone_ = found != nullptr;
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (hadZone_) saved_ = found;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    // A variable that was unset is unset again, because an empty TZ is not the same as none.
    hadZone_ ? ::setenv("TZ", saved_.c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  bool hadZone_ = false;
  std::string saved_;
};

constexpr char kUtc[] = "UTC0";
// POSIX offsets count westward, so EST5 is five hours behind UTC and the -10:30 below is ahead of
// it. Summer time runs from the second Sunday of March to the first Sunday of November.
constexpr char kNewYork[] = "EST5EDT,M3.2.0,M11.1.0";
constexpr char kLordHowe[] = "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0";  // DST adds 30 minutes

struct DateCase {
  const char* what;
  const char* zone;
  int year, month, day, hour, minute, second;  // the file's time in UTC
  uint16_t date, time;                         // what DOS shows in the zone
};

// Seven bits of years since 1980, four of month, five of day: 2001-02-03 is 21, 2 and 3, or
// 0x2A43. The year must lie in 1980 to 2107 to fit.
constexpr uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
// Seconds are stored in units of two, so 59 becomes 29 and reads back as 58.
constexpr uint16_t Time(int hour, int minute, int second) {
  return static_cast<uint16_t>(hour << 11 | minute << 5 | second / 2);
}

// The New York pair spans the spring change: 06:59:58 UTC less five hours is 01:59:58, and two
// seconds later 07:00:00 less four is 03:00:00. Clamping goes by local time: 02:00 UTC on 1
// January 1980 is still 1979 there, so it becomes the first DOS day at midnight.
const DateCase kDates[] = {
    {"ordinary", kUtc, 2001, 2, 3, 4, 5, 6, Date(2001, 2, 3), Time(4, 5, 6)},
    {"first DOS day", kUtc, 1980, 1, 1, 0, 0, 0, Date(1980, 1, 1), 0},
    {"before 1980", kUtc, 1970, 1, 2, 12, 0, 0, Date(1980, 1, 1), 0},
    {"after 2107", kUtc, 2150, 6, 1, 8, 0, 0, Date(2107, 12, 31), Time(23, 58, 0)},
    {"odd second", kUtc, 2020, 12, 31, 23, 59, 59, Date(2020, 12, 31), Time(23, 59, 58)},
    {"winter, five hours behind", kNewYork, 2001, 2, 3, 9, 5, 6, Date(2001, 2, 3), Time(4, 5, 6)},
    {"last second of standard time", kNewYork, 2021, 3, 14, 6, 59, 58, Date(2021, 3, 14),
     Time(1, 59, 58)},
    {"first second of summer time", kNewYork, 2021, 3, 14, 7, 0, 0, Date(2021, 3, 14),
     Time(3, 0, 0)},
    {"summer evening of the day before", kNewYork, 2021, 7, 1, 2, 30, 0, Date(2021, 6, 30),
     Time(22, 30, 0)},
    {"1980 in UTC, 1979 here", kNewYork, 1980, 1, 1, 2, 0, 0, Date(1980, 1, 1), 0},
    {"half-hour zone, winter", kLordHowe, 2021, 6, 1, 0, 0, 0, Date(2021, 6, 1), Time(10, 30, 0)},
    {"half-hour summer time", kLordHowe, 2021, 1, 1, 13, 30, 0, Date(2021, 1, 2), Time(0, 30, 0)},
};

TEST_F(DosView, DatesAreLocalAndClampedToDosRange) {
  for (const DateCase& c : kDates) {
    // Scoped to one pass of the loop, so the old zone also returns when an assertion leaves the
    // test early.
    ScopedZone zone(c.zone);
    MakeFile("dated");
    struct tm utc = {};
    utc.tm_year = c.year - 1900;
    utc.tm_mon = c.month - 1;
    utc.tm_mday = c.day;
    utc.tm_hour = c.hour;
    utc.tm_min = c.minute;
    utc.tm_sec = c.second;
    // timegm reads the fields as UTC whatever TZ says; mktime would apply the case's zone.
    SetTime("dated", ::timegm(&utc));
    // Rewriting and restamping an existing file does not touch its directory's modification time,
    // so a view kept from the previous case could still show the old stamp.
    ForgetAllDirectoryViews();
    FindRecord record;
    ASSERT_TRUE(DosFindFirst("C:\\DATED", 0, &record)) << c.what;
    EXPECT_EQ(record.date, c.date) << c.what;
    EXPECT_EQ(record.time, c.time) << c.what;
  }
}

TEST_F(DosView, SizeAbove4GiBIsShownInFull) {
  int fd = ::open(Path("big.dat").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  // The size has to exceed 32 bits: cut to them, 5368709127 would show as 1073741831. ftruncate
  // sets the length without writing any data.
  const off_t size = (5LL << 30) + 7;
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
  EXPECT_EQ(Found("C:\\BIG.DAT", 0), (Lines{"BIG.DAT      20 5368709127"}));
}

TEST_F(DosView, ChangedDirectoryIsReadAgainByTheNextSearch) {
  MakeFile("one.txt");
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"ONE.TXT"}));
  // No view is forgotten by hand here, so the second search has to notice the new entry itself.
  MakeFile("two.txt");
  EXPECT_EQ(Names("C:\\*.*", 0), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
}

}  // namespace
