// The same image file named twice, by any name (again, by another path, a
// hard link or a symbolic link), on the command line or in the drive map:
// a warning names it and the image is audited once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_support.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;
using e2e::RunTalvikon;

// Each test runs the program in batch mode over images built afresh in a directory of its own,
// then checks the run three ways: the exact warnings on standard error, the totals on the first
// line of standard output, and the entry lines of the listing. The warnings alone would not show
// that a repeated image was left out of the audit; the totals and entries do. The status must be
// 0, so a repeat is no error.
class SameImageE2e : public ::testing::Test {
 protected:
  // The directory sub stays empty and is there only so that paths through sub/.. resolve. The
  // partition starts at sector 2048, which is byte 2048 * 512 = 1048576, the offset mcopy needs.
  void SetUp() override {
    // Two diskettes and a partitioned hard disk, each with one program.
    ASSERT_TRUE(e2e::ShellInUtc(
        work.path(),
        "printf MZ > ONE.EXE && printf MZ > TWO.EXE && touch -d '1991-04-09 05:00' *.EXE && "
        "mformat -i d1.img -C -f 1440 :: && mcopy -m -i d1.img ONE.EXE :: && "
        "mformat -i d2.img -C -f 1440 :: && mcopy -m -i d2.img TWO.EXE :: && "
        "truncate -s 40M hd.img && echo 'start=2048, size=65536, type=6' | sfdisk -q hd.img && "
        "mkfs.fat -F 16 -n HD --offset 2048 hd.img 32768 && mcopy -m -i hd.img@@1048576 ONE.EXE :: "
        "&& ln d1.img hard.img && ln -s d2.img soft.img && mkdir sub",
        true))
        << "mtools, dosfstools and fdisk make the fixtures";
  }
  // Whole lines are kept, so size, date and time are compared too, and a second audit of an image
  // would show as a repeated line.
  static std::vector<std::string> Entries(const std::string& listing) {
    std::vector<std::string> entries;
    for (const std::string& line : e2e::ListingLines(listing))
      if (e2e::IsEntryLine(line)) entries.push_back(line);
    return entries;
  }
  e2e::TempDir work;
};

TEST_F(SameImageE2e, ADisketteImageNamedTwiceIsAuditedOnce) {
  Outcome outcome =
      RunTalvikon({"--batch", "--drive", "A", "--id", "BOX", "--display", "N", "d1.img", "d2.img",
                   "./d1.img", "hard.img", "soft.img", "sub/../d2.img"},
                  work);
  // ASSERT stops here with the program's own message, as the checks below mean nothing after a
  // failed run.
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err,
            "talvikon: warning: \"./d1.img\" is the image of diskette #1 \"d1.img\" again; it is "
            "audited once\n"
            "talvikon: warning: \"hard.img\" is the image of diskette #1 \"d1.img\" again; it is "
            "audited once\n"
            "talvikon: warning: \"soft.img\" is the image of diskette #2 \"d2.img\" again; it is "
            "audited once\n"
            "talvikon: warning: \"sub/../d2.img\" is the image of diskette #2 \"d2.img\" again; it "
            "is audited once\n");
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "No of disks=2, directories=2, files=2");
  // Both entries are on A:, so only the program's name tells which diskette it came from. The size
  // 2 is the two bytes of MZ, and 9-04-91 is day first.
  const std::vector<std::string> entries = {
      "ONE      EXE        2   9-04-91   5:00a  ---a     A:\\",
      "TWO      EXE        2   9-04-91   5:00a  ---a     A:\\",
  };
  EXPECT_EQ(Entries(work.read("TALVIKON.TK!")), entries);
}

TEST_F(SameImageE2e, AnImageMappedTwiceIsAuditedOnce) {
  // No drive is chosen, so a repeat left valid would raise the count of disks above 1.
  const std::string map = "C=hd.img;E=" + work.path() + "/hd.img;G=sub/../hd.img";
  Outcome outcome =
      RunTalvikon({"--batch", "--drives", map, "--id", "SERVER", "--display", "N"}, work);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string warning = "talvikon: option '--drives': warning: entry \"";
  // The entry is quoted as it was typed but the path after it is the resolved one: G's
  // sub/../hd.img must appear as hd.img directly under the work directory.
  EXPECT_EQ(outcome.err, warning + "E=" + work.path() + "/hd.img\": \"" + work.path() +
                             "/hd.img\": the image of drive C: again, audited once there; drive E: "
                             "is invalid\n" +
                             warning + "G=sub/../hd.img\": \"" + work.path() +
                             "/hd.img\": the image of drive C: again, audited once there; drive G: "
                             "is invalid\n");
  EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')), "No of disks=1, directories=1, files=1");
  EXPECT_EQ(Entries(work.read("TALVIKON.TK!")),
            std::vector<std::string>{"ONE      EXE        2   9-04-91   5:00a  ---a     C:\\"});
}

}  // namespace
