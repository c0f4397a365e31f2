// What the walk reaches on disks made by real tools, in runs without the
// screen: program names in any case in a FAT directory and inside a ZIP
// (patched to lower case as other systems write them, shown as stored),
// directories with the read-only or archive bit set by mattrib, a host
// directory its owner may not write, and a directory bind-mounted inside
// the drive, which is walked once, at its own place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace {

class WalkReachE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool("mformat zip")) SKIP_OR_FAIL("mtools and zip are needed");
  }
  bool Run(const std::string& command) { return e2e::ShellInUtc(work.path(), command, true); }
  // The batch run's command line: drive as given, archives exploded, the
  // listing TALVIKON.TK! and the totals in the file out.
  std::string Audit(const std::string& arguments) const {
    return std::string("'") + TALVIKON_BINARY + "' --batch --display N --explode --id LAB " +
           arguments + " </dev/null >out 2>err";
  }
  // The listing's ProgramLines and MemberLines, whole.
  std::vector<std::string> EntryLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : e2e::ListingLines(work.read("TALVIKON.TK!")))
      if (e2e::IsEntryLine(line)) lines.push_back(line);
    return lines;
  }
  // The totals' lines that name counts, as standard output shows them.
  std::vector<std::string> CountLines() const {
    std::vector<std::string> lines;
    std::istringstream out(work.read("out"));
    for (std::string line; std::getline(out, line);)
      if (line.find('=') != std::string::npos) lines.push_back(line);
    return lines;
  }

  e2e::TempDir work;
};

// Renames 8.3 entries of a FAT image in place, byte for byte, as "OLD     EXT"
// to "new     ext": mtools itself writes upper-case short names.
constexpr char kLowerCaseEntries[] =
    "python3 -c \"import sys; b = bytearray(open('fd.img', 'rb').read())\n"
    "for old in sys.argv[1:]:\n"
    "    at = b.index(old.encode()); b[at:at + 11] = old.lower().encode()\n"
    "open('fd.img', 'wb').write(b)\" 'LOWER   EXE' 'TOOLS   ZIP'";

// The names as mdir and unzip -v show them: "lower exe", "tools zip" and
// the members setup.exe, Install.Com and readme.txt.
TEST_F(WalkReachE2e, ProgramNamesInAnyCaseAreCountedAndListedAsStored) {
  if (!test::HaveTool("python3")) SKIP_OR_FAIL("python3 is needed to patch the directory entries");
  ASSERT_TRUE(
      Run("mkdir in && printf 'MZ1' > in/LOWER.EXE && printf 'MZ22' > in/setup.exe && "
          "printf 'echo' > in/Install.Com && printf 'text' > in/readme.txt && "
          "touch -d '1990-01-02 03:04:00' in/* && "
          "(cd in && zip -qX ../t.zip setup.exe Install.Com readme.txt) && "
          "mformat -i fd.img -C -f 1440 :: && mcopy -m -i fd.img in/LOWER.EXE ::/LOWER.EXE && "
          "mcopy -m -i fd.img t.zip ::/TOOLS.ZIP && " +
          std::string(kLowerCaseEntries) + " && mdir -i fd.img ::/ | grep -q '^lower    exe'"));
  ASSERT_TRUE(Run(Audit("--drives='C=" + work.path() + "' --drive A fd.img"))) << work.read("err");
  EXPECT_EQ(EntryLines(), (std::vector<std::string>{
                              "lower    exe        3   2-01-90   3:04a  ---a     A:\\",
                              "setup    exe        4   2-01-90   3:04a  ????  >  A:\\tools.zip",
                              "Install  Com        4   2-01-90   3:04a  ????  >  A:\\tools.zip",
                          }));
  EXPECT_EQ(CountLines(), (std::vector<std::string>{
                              "No of disks=1, directories=1, files=2",
                              "File types: EXE=1, COM=0, BAT=0, PIF=0, APP=0, ACC=0",
                              "            ZIP=1, ARC=0, PAK=0, Others=0",
                              "Found in archives: EXE=1, COM=1, BAT=0, PIF=0, Others=1",
                              "Totals: EXE=2, COM=1, BAT=0, PIF=0, APP=0, ACC=0",
                          }));
}

// mattrib sets the attribute byte of each directory (11h, 30h, 12h, 14h);
// DOS's search returns the first two, and the walk enters them.
TEST_F(WalkReachE2e, FatDirectoriesWithReadOnlyOrArchiveBitsAreEnteredHiddenAndSystemOnesNot) {
  ASSERT_TRUE(
      Run("printf 'MZ1' > a && touch -d '1990-01-02 03:04:00' a && "
          "mformat -i fd.img -C -f 1440 :: && "
          "for d in PLAIN RO ARCH HID SYS; do mmd -i fd.img ::/$d && "
          "mcopy -m -i fd.img a ::/$d/IN.COM || exit 1; done && "
          "mattrib -i fd.img +r ::/RO && mattrib -i fd.img +a ::/ARCH && "
          "mattrib -i fd.img +h ::/HID && mattrib -i fd.img +s ::/SYS"));
  ASSERT_TRUE(Run(Audit("--drives='C=" + work.path() + "' --drive A fd.img"))) << work.read("err");
  EXPECT_EQ(EntryLines(), (std::vector<std::string>{
                              "IN       COM        3   2-01-90   3:04a  ---a     A:\\PLAIN\\",
                              "IN       COM        3   2-01-90   3:04a  ---a     A:\\RO\\",
                              "IN       COM        3   2-01-90   3:04a  ---a     A:\\ARCH\\",
                          }));
  EXPECT_EQ(CountLines()[0], "No of disks=1, directories=4, files=3");
}

// A host directory of mode 555 is a plain directory to DOS (10h): entered.
TEST_F(WalkReachE2e, AHostDirectoryItsOwnerMayNotWriteIsEntered) {
  ASSERT_TRUE(
      Run("mkdir -p c/LOCKED && printf 'MZ1' > c/LOCKED/IN.COM && "
          "touch -d '1990-01-02 03:04:00' c/LOCKED/IN.COM && chmod 555 c/LOCKED"));
  bool ran = Run(Audit("--drives='C=" + work / "c" + "' --drive C"));
  Run("chmod 755 c/LOCKED");
  ASSERT_TRUE(ran) << work.read("err");
  EXPECT_EQ(EntryLines(), (std::vector<std::string>{
                              "IN       COM        3   2-01-90   3:04a  ---a     C:\\LOCKED\\",
                          }));
}

// C:\M is C:\A\SUB bind-mounted (in a mount namespace of the run's own): its
// files are on C: once, under C:\A\SUB\.
TEST_F(WalkReachE2e, ADirectoryBindMountedInsideTheDriveIsWalkedOnce) {
  if (geteuid() != 0) SKIP_OR_FAIL("mount --bind needs root");
  if (std::system("unshare -m true 2>/dev/null") != 0)
    SKIP_OR_FAIL("unshare -m cannot make a mount namespace here");
  ASSERT_TRUE(
      Run("mkdir -p c/A/SUB c/M && printf 'MZ1' > c/A/SUB/IN.COM && "
          "touch -d '1990-01-02 03:04:00' c/A/SUB/IN.COM"));
  ASSERT_TRUE(Run("unshare -m sh -c \"mount --bind c/A/SUB c/M && " +
                  Audit("--drives='C=" + work / "c" + "' --drive C") + "\""))
      << work.read("err");
  EXPECT_EQ(EntryLines(), (std::vector<std::string>{
                              "IN       COM        3   2-01-90   3:04a  ---a     C:\\A\\SUB\\",
                          }));
  EXPECT_EQ(CountLines()[0], "No of disks=1, directories=3, files=1");
}

}  // namespace
