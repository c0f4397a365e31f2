// Disk images audited through the terminal: a diskette series of five
// images named on the command line (one with a ZIP inside, one with a
// subdirectory, one hidden file), in one listing, and the same series in a
// run without the screen; a hard-disk image and a
// CD image named in TALVIKON_DRIVES, with DOS's figures in their summaries.
// The images are left as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace {

class ImageE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool("mformat zip")) SKIP_OR_FAIL("mtools and zip are needed");
  }

 public:
  bool Run(const std::string& command) { return e2e::ShellInUtc(work.path(), command, true); }
  std::string Read(const std::string& name) {
    std::ifstream in(work / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::vector<std::string> EntryLines(const std::string& listing) {
    std::vector<std::string> lines;
    for (const std::string& line : e2e::ListingLines(listing))
      if (e2e::IsEntryLine(line) || line.compare(0, 6, "Drive ") == 0) lines.push_back(line);
    return lines;
  }

 protected:
  e2e::TempDir work;
};

// Five 360K diskettes: programs with their dates, a ZIP, a subdirectory and a
// hidden file; the images' times and sizes noted in "before".
bool MakeFiveDiskettes(ImageE2e& test) {
  return test.Run(
      "mkdir in && printf 'MZ1' > in/a && printf 'MZ22' > in/b && printf 'echo' > in/c && "
      "touch -d '1990-01-02 03:04:00' in/a && touch -d '1995-12-31 23:58:00' in/b in/c && "
      "cp -p in/a in/INSTALL.EXE && (cd in && zip -qX ../tools.zip INSTALL.EXE b) && touch -d "
      "'1994-07-08 09:10:00' tools.zip && "
      "for n in 1 2 3 4 5; do mformat -i d$n.img -C -f 360 -v DISK$n ::; done && "
      "mcopy -m -i d1.img in/a ::/FIRST.EXE && mcopy -m -i d2.img in/b ::/SECOND.COM && "
      "mcopy -m -i d3.img tools.zip ::/TOOLS.ZIP && mmd -i d4.img ::/BIN && "
      "mcopy -m -i d4.img in/c ::/BIN/RUN.BAT && mcopy -m -i d5.img in/a ::/HIDE.EXE && "
      "mattrib -i d5.img +h ::/HIDE.EXE && stat -c '%Y %X %s' d*.img > before");
}

const std::vector<std::string> kFiveDiskettesListed = {
    "FIRST    EXE        3   2-01-90   3:04a  ---a     A:\\",
    "SECOND   COM        4  31-12-95  11:58p  ---a     A:\\",
    "INSTALL  EXE        3   2-01-90   3:04a  ????  >  A:\\TOOLS.ZIP",
    "RUN      BAT        4  31-12-95  11:58p  ---a     A:\\BIN\\",
    "HIDE     EXE        3   2-01-90   3:04a  -h-a     A:\\",
};

TEST_F(ImageE2e, FiveDisketteImagesGiveOneListingInTheirOrder) {
  ASSERT_TRUE(MakeFiveDiskettes(*this));
  e2e::Launch launch;
  launch.drives = "C=" + work.path();
  launch.workingDirectory = work.path();
  for (int n = 1; n <= 5; ++n)
    launch.arguments.push_back(work / ("d" + std::to_string(n) + ".img"));
  auto screen = e2e::StartTalvikon(launch);
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  // A: is listed as a diskette drive before any diskette is in it.
  EXPECT_NE(screen->text().find("   A:" + std::string(30, ' ') + "Removeable    Local "),
            std::string::npos);
  screen->type("a\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 5, e2e::kDisplayPrompt));
  screen->type("\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 6, e2e::kExplodePrompt));
  screen->type("\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 7, e2e::kMachinePrompt));
  screen->type("LAB PC\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  screen->type("\r");
  for (int n = 1; n <= 5; ++n) {
    std::string place =
        " Place diskette #" + std::to_string(n) + " in drive A: - press any key when ready";
    ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::Row(place))) << n;
    screen->type(" ");
    ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24,
                                   e2e::Row(" Analyse another diskette for the same file (Y/N)")));
    screen->type(n < 5 ? "y" : "n");
  }
  ASSERT_TRUE(screen->waitForText(e2e::kRunAgain, 10000) && screen->settle());
  EXPECT_NE(screen->text().find("No of disks=5, directories=6, files=5"), std::string::npos);
  screen->type("n");
  EXPECT_EQ(screen->waitExit(10000), 0);
  EXPECT_EQ(EntryLines(Read("TALVIKON.TK!")), kFiveDiskettesListed) << Read("TALVIKON.TK!");
  ASSERT_TRUE(Run("stat -c '%Y %X %s' d*.img > after && cmp before after"))
      << "the images' times and sizes changed";
}

// The same series without the screen: --batch --drive A audits the images
// given and ends after the last; the CSV names each file's image and its DOS
// path there, an archive member its archive's.
TEST_F(ImageE2e, FiveDisketteImagesInBatchGiveTheSameListingAndImagePaths) {
  ASSERT_TRUE(MakeFiveDiskettes(*this));
  const std::string batch = std::string("'") + TALVIKON_BINARY +
                            "' --batch --drives='C=" + work.path() + "' --display N --id 'LAB PC' ";
  const std::string images = " d1.img d2.img d3.img d4.img d5.img </dev/null >out 2>err";
  // Without a diskette drive the images would be left out: refused.
  ASSERT_TRUE(Run(batch + images + "; echo $? > status"));
  EXPECT_EQ(Read("status"), "2\n");
  EXPECT_EQ(Read("err"),
            "talvikon: option '--batch' audits diskette images only with --drive A or --drive B\n"
            "Try 'talvikon --help' for more information.\n");
  EXPECT_FALSE(work.exists("TALVIKON.TK!"));
  ASSERT_TRUE(Run(batch + "--drive a --csv FIVE.CSV" + images + "; echo $? > status"));
  EXPECT_EQ(Read("status"), "0\n");
  EXPECT_EQ(Read("err"), "");
  EXPECT_EQ(Read("out").substr(0, Read("out").find('\n')), "No of disks=5, directories=6, files=5");
  EXPECT_EQ(EntryLines(Read("TALVIKON.TK!")), kFiveDiskettesListed) << Read("TALVIKON.TK!");
  // Every row of the run gives the machine and the run's start, in UTC here.
  const std::string csv = Read("FIVE.CSV");
  const std::string header =
      "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
      "host_path\r\n";
  std::smatch started;
  std::string firstRow = csv.substr(std::min(csv.size(), header.size()));
  ASSERT_TRUE(std::regex_search(firstRow, started,
                                std::regex(R"(^LAB PC,(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\+00:00),)")))
      << csv;
  const std::string who = started[0].str();
  EXPECT_EQ(
      csv,
      header + who + "A:,A:\\,FIRST,EXE,3,1990-01-02,03:04:00,---a,,d1.img::\\FIRST.EXE\r\n" + who +
          "A:,A:\\,SECOND,COM,4,1995-12-31,23:58:00,---a,,d2.img::\\SECOND.COM\r\n" + who +
          "A:,A:\\,INSTALL,EXE,3,1990-01-02,03:04:00,????,A:\\TOOLS.ZIP,d3.img::\\TOOLS.ZIP\r\n" +
          who + "A:,A:\\BIN\\,RUN,BAT,4,1995-12-31,23:58:00,---a,,d4.img::\\BIN\\RUN.BAT\r\n" +
          who + "A:,A:\\,HIDE,EXE,3,1990-01-02,03:04:00,-h-a,,d5.img::\\HIDE.EXE\r\n");
  ASSERT_TRUE(Run("stat -c '%Y %X %s' d*.img > after && cmp before after"))
      << "the images' times and sizes changed";
}

// A ZIP written to a pipe gives its members' sizes only behind their data
// and in the central directory: the reader seeks to the end and back, here
// along the file's clusters inside the image.
TEST_F(ImageE2e, AStreamedZipInsideAnImageIsExplodedWithTheMembersRealSizes) {
  ASSERT_TRUE(
      Run("mkdir in && head -c 23528 /dev/zero | tr '\\0' x > in/SETUP.EXE && "
          "head -c 17433 /dev/zero | tr '\\0' c > in/EDIT.COM && "
          "touch -d '1990-03-15 01:10:00' in/* && (cd in && zip -q - SETUP.EXE EDIT.COM) "
          "| cat > S.ZIP && mformat -i fd.img -C -f 1440 :: && "
          "mcopy -i fd.img S.ZIP ::/TOOLS.ZIP"));
  ASSERT_TRUE(Run(std::string("'") + TALVIKON_BINARY + "' --batch --drives='C=" + work.path() +
                  "' --drive A --display N --id 'LAB PC' fd.img </dev/null >out 2>err"));
  const std::vector<std::string> expected = {
      "SETUP    EXE    23528  15-03-90   1:10a  ????  >  A:\\TOOLS.ZIP",
      "EDIT     COM    17433  15-03-90   1:10a  ????  >  A:\\TOOLS.ZIP",
  };
  EXPECT_EQ(EntryLines(Read("TALVIKON.TK!")), expected) << Read("TALVIKON.TK!");
}

TEST_F(ImageE2e, HardDiskAndCdImagesAreDrivesWithDosFigures) {
  if (!test::HaveTool("mkfs.fat genisoimage"))
    SKIP_OR_FAIL("dosfstools and genisoimage are needed");
  ASSERT_TRUE(Run(
      "mkfs.fat -C -F 16 -s 4 -n HARDDISK hd.img 16384 && mkdir -p cd/DOS && "
      "printf 'MZ' > cd/DOS/SETUP.EXE && touch -d '1996-05-04 10:20:30' cd/DOS/SETUP.EXE && "
      "genisoimage -quiet -V INSTALLCD -o cd.iso cd && "
      "isoinfo -d -i cd.iso | grep 'Volume size is' | sed 's|.*: ||' > blocks && "
      "printf 'MZ' > x && touch -d '2001-02-03 14:15:00' x && mcopy -m -i hd.img x ::/TOOL.EXE && "
      "mdir -i hd.img ::/ | grep 'bytes free' > free && "
      "fsck.fat -n -v hd.img | tail -1 | sed 's|.*/||; s| .*||' > clusters"));
  e2e::Launch launch;
  launch.drives = "C=" + (work / "hd.img") + ";D=" + (work / "cd.iso");
  launch.workingDirectory = work.path();
  e2e::Answers answers;
  e2e::AuditResult result = e2e::RunAudit(launch, answers);
  ASSERT_TRUE(result.reachedEnd);
  EXPECT_EQ(result.exitStatus, 0);
  std::string free = Read("free");
  std::string digits;
  for (char c : free)
    if (c >= '0' && c <= '9') digits += c;
  // "All local hard disks": C: alone; the CD is remote.
  std::vector<std::string> lines = EntryLines(result.listing);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "TOOL     EXE        2   3-02-01   2:15p  ---a     C:\\");
  long capacity = std::stol(Read("clusters")) * 2048;  // clusters of 4 sectors
  char summary[128];
  std::snprintf(summary, sizeof summary,
                "Drive C: 'HARDDISK   '   Capacity: %9ld   Free Space: %9s", capacity,
                digits.c_str());
  EXPECT_EQ(lines[1], summary);
  // The CD alone, named at the drive prompt.
  answers.drive = "d";
  answers.outputName = "CD.TK!";
  result = e2e::RunAudit(launch, answers);
  std::string shown;
  for (const std::string& row : result.rows) shown += row + "\n";
  ASSERT_TRUE(result.reachedEnd) << shown;
  lines = EntryLines(result.listing);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "SETUP    EXE        2   4-05-96  10:20a  r---     D:\\DOS\\");
  std::snprintf(summary, sizeof summary,
                "Drive D: 'INSTALLCD  '   Capacity: %9ld   Free Space: %9d",
                std::stol(Read("blocks")) * 2048, 0);
  EXPECT_EQ(lines[1], summary);
}

}  // namespace
