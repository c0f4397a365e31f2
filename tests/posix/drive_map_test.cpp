// TALVIKON_DRIVES: good maps give their drives, malformed ones are refused
// with a one-line message and exit status 2 before the screen opens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/scratch.h"
#include "platform/dos.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/hostfs/drive_table.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

namespace {

// "C=/srv/pc/c fixed local label=''" for each drive of a table.
std::string Described(const DriveTable& table) {
  std::string text;
  for (int i = 0; i < 26; ++i) {
    const HostDrive& d = table[i];
    if (d.root.empty()) continue;
    text += std::string(1, static_cast<char>('A' + i)) + "=" + d.root +
            (d.removable ? " removable" : " fixed") + (d.remote ? " remote" : " local") +
            " label='" + d.label + "';";
  }
  return text;
}

struct GoodMap {
  const char* text;
  const char* drives;
};

TEST(DriveMap, GoodMapsNameTheirDrives) {
  const GoodMap cases[] = {
      {"C=/srv/pc/c;D=/mnt/cd,removable;F=/mnt/share,remote;E=/data,label=MYDISK",
       "C=/srv/pc/c fixed local label='';D=/mnt/cd removable local label='';"
       "E=/data fixed local label='MYDISK';F=/mnt/share fixed remote label='';"},
      {"c=/srv//pc/./c/;", "C=/srv/pc/c fixed local label='';"},
      {"A=/media/a,removable,remote", "A=/media/a removable remote label='';"},
      {"Z=/,label=long label text", "Z=/ fixed local label='LONG_LABEL_';"},
      // A backslash quotes the next character: separators in paths and labels.
      {"C=/srv/a\\;b;D=/srv/c\\,d,remote;E=/x\\\\y\\z",
       "C=/srv/a;b fixed local label='';D=/srv/c,d fixed remote label='';"
       "E=/x\\yz fixed local label='';"},
      {"C=/a,label=A\\,B", "C=/a fixed local label='A_B';"},
  };
  for (const GoodMap& c : cases) {
    DriveTable table;
    std::string problem;
    EXPECT_TRUE(ParseDriveMap(c.text, &table, &problem)) << c.text << ": " << problem;
    EXPECT_EQ(Described(table), c.drives) << c.text;
  }
}

// A relative path is taken from the current directory when the map is read.
TEST(DriveMap, RelativePathsStartAtTheCurrentDirectory) {
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  const std::string here = cwd;
  const std::string parent = here == "/" ? "/" : here.substr(0, here.rfind('/'));
  const GoodMap cases[] = {
      {"C=srv/pc", "srv/pc"},
      {"C=./a//b/,removable", "a/b"},
      {"C=.", ""},
      {"C=a\\;b", "a;b"},
  };
  for (const GoodMap& c : cases) {
    DriveTable table;
    std::string problem;
    ASSERT_TRUE(ParseDriveMap(c.text, &table, &problem)) << c.text << ": " << problem;
    std::string want = c.drives[0] ? (here == "/" ? "" : here) + "/" + c.drives : here;
    EXPECT_EQ(table[2].root, want) << c.text;
  }
  DriveTable table;
  std::string problem;
  ASSERT_TRUE(ParseDriveMap("C=..", &table, &problem)) << problem;
  EXPECT_EQ(table[2].root, parent.empty() ? "/" : parent);
}

// A map loaded right after another is checked at its first lookup: its
// drives are there at once, and the first map's are gone.
TEST(DriveMap, AMapLoadedRightAfterAnotherIsCheckedAtOnce) {
  test::TempDir firstDir("talvikon-map"), secondDir("talvikon-map");
  const std::string& first = firstDir.path();
  const std::string& second = secondDir.path();
  ::setenv("TALVIKON_DRIVES", ("C=" + first).c_str(), 1);
  PosixLoadDriveMap();
  const HostDrive* c = FindDrive(3);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->root, first);
  ::setenv("TALVIKON_DRIVES", ("D=" + second).c_str(), 1);
  PosixLoadDriveMap();
  EXPECT_EQ(FindDrive(3), nullptr);
  const HostDrive* d = FindDrive(4);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->root, second);
  ::unsetenv("TALVIKON_DRIVES");
  PosixResetLayer();
}

struct BadMap {
  const char* text;
  const char* problem;
};

const BadMap kBadMaps[] = {
    {"C=/a;1=/b", "bad entry \"1=/b\": bad drive letter"},
    {"CD=/a", "bad entry \"CD=/a\": bad drive letter"},
    {"C/a", "bad entry \"C/a\": no '=' after the drive letter"},
    {"C=/a;c=/b", "bad entry \"c=/b\": drive letter named twice"},
    {"C=", "bad entry \"C=\": empty path"},
    {"C=,remote", "bad entry \"C=,remote\": empty path"},
    {"C=/a\\", "bad entry \"C=/a\\\": a backslash at the end quotes nothing"},
    {"C=/a,label=x\\", "bad entry \"C=/a,label=x\\\": a backslash at the end quotes nothing"},
    {"C=/a\\,b,c", "bad entry \"C=/a\\,b,c\": unknown option 'c'"},
    {"C=/a,fast", "bad entry \"C=/a,fast\": unknown option 'fast'"},
    {"C=/a,label=", "bad entry \"C=/a,label=\": empty label"},
};

TEST(DriveMap, MalformedMapsNameTheBadEntry) {
  for (const BadMap& c : kBadMaps) {
    DriveTable table;
    std::string problem;
    EXPECT_FALSE(ParseDriveMap(c.text, &table, &problem)) << c.text;
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(DriveMapDeathTest, MalformedMapEndsTheProgramWithStatus2) {
  EXPECT_EXIT(
      {
        ::setenv("TALVIKON_DRIVES", "C=/a;D=/b,fast", 1);
        PosixLoadDriveMap();
      },
      ::testing::ExitedWithCode(2),
      "^TALVIKON_DRIVES: bad entry \"D=/b,fast\": unknown option 'fast'\n$");
}

TEST(DriveMapDeathTest, MessageStaysOnOneLine) {
  EXPECT_EXIT(
      {
        ::setenv("TALVIKON_DRIVES", "C=/a\n,x", 1);
        PosixLoadDriveMap();
      },
      ::testing::ExitedWithCode(2),
      "^TALVIKON_DRIVES: bad entry \"C=/a\\?,x\": unknown option 'x'\n$");
}

}  // namespace

// Only entries whose directory is missing or not a directory are warned
// about, each by its entry; a malformed map gets its refusal instead.
TEST(DriveMap, WarningsNameEntriesWithoutTheirDirectory) {
  test::TempDir dir("talvikon-map");
  const std::string& root = dir.path();
  const std::string file = root + "/plain";
  std::FILE* made = std::fopen(file.c_str(), "w");
  ASSERT_NE(made, nullptr);
  std::fclose(made);
  const std::string map = "C=" + root + ";D=" + file + ",remote;E=" + root + "/gone;F=/";
  const std::vector<std::string> expected = {
      "TALVIKON_DRIVES: warning: entry \"D=" + file + ",remote\": \"" + file +
          "\": not a directory, nor a FAT, partitioned or ISO 9660 disk image; drive D: is invalid",
      "TALVIKON_DRIVES: warning: entry \"E=" + root + "/gone\": \"" + root +
          "/gone\": No such file or directory; drive E: is invalid",
  };
  EXPECT_EQ(DriveMapWarnings(map), expected);
  // A map given with --drives is named as the option.
  EXPECT_EQ(DriveMapWarnings("E=" + root + "/gone", kDriveMapOption),
            std::vector<std::string>{"talvikon: option '--drives': warning: entry \"E=" + root +
                                     "/gone\": \"" + root +
                                     "/gone\": No such file or directory; drive E: is invalid"});
  EXPECT_EQ(DriveMapWarnings("C=" + root + ";;F=/"), std::vector<std::string>{});
  EXPECT_EQ(DriveMapWarnings("C=" + root + "/gone;D=/b,fast"), std::vector<std::string>{});
  // An entry is named as typed, its directory as the run takes it.
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(DriveMapWarnings("G=gone\\;here"),
            std::vector<std::string>{"TALVIKON_DRIVES: warning: entry \"G=gone\\;here\": \"" +
                                     std::string(cwd) +
                                     "/gone;here\": No such file or directory; "
                                     "drive G: is invalid"});
}

// Whether a mapped directory is there is remembered for at most a second
// while a walk looks up paths, but never past the start of a drive scan
// (its free-space question) or a wait for the operator (a new diskette, a
// new run): a directory removed just before either is seen as gone.
TEST(DriveMap, ADriveScanOrAWaitChecksTheMappedDirectoriesAfresh) {
  for (bool byWait : {false, true}) {
    SCOPED_TRACE(byWait ? "after a wait for the operator" : "at a drive scan");
    test::TempDir dir("talvikon-map");
    ::setenv("TALVIKON_DRIVES", ("C=" + dir.path()).c_str(), 1);
    PosixLoadDriveMap();
    ASSERT_NE(FindDrive(3), nullptr);
    ASSERT_EQ(::rmdir(dir.path().c_str()), 0);
    if (byWait) {
      DistrustDrives();
      EXPECT_EQ(FindDrive(3), nullptr);
    } else {
      EXPECT_EQ(DosGetDiskFreeSpace(3).sectorsPerCluster, kInvalidDrive);
      EXPECT_EQ(errorNumber, kDosErrInvalidDrive);
    }
    ::unsetenv("TALVIKON_DRIVES");
    PosixResetLayer();
  }
}
