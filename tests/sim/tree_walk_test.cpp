/*
 * Walks a simulated drive D: and checks what the walk leaves behind: listing lines on C:, window
 * rows, status texts, CSV rows and the run's totals. A test builds its tree under Root(), calls
 * Walk() and then reads those results. Totals add up over repeated walks within a test, while the
 * fixture gives each test a fresh machine and run state.
 */
#include "scan/tree_walk.h"

#include "dialogue/screen_entry.h"
#include "report/csv_listing.h"
#include "sim_fixture.h"

namespace {

class TreeWalk : public SimTest {
 protected:
  // The base set-up comes first because it resets the machine and the run state, which would undo
  // the drive and options set here.
  void SetUp() override {
    SimTest::SetUp();
    StartScanning();
    runOptions.explodeArchives[0] = 'N';
    // The listing is on C:; the walked drive is D:.
    sim::Drive& d = sim::pc.drives[3];
    d.exists = true;
    d.space = {4, 100, 512, 1000};
  }
  sim::Node& Root() { return sim::pc.drives[3].root; }
  // The path is written anew for each walk, since a finished walk leaves the search pattern
  // "D:\*.*" in it.
  void Walk() {
    std::snprintf(scanPath, sizeof scanPath, "D:\\");
    WalkDirectory();
  }
  // The texts WindowLine received, oldest first, from the window rows.
  std::vector<std::string> WindowTexts() {
    std::vector<std::string> texts;
    // These twelve rows are all that can be read back, so a test that compares every text must
    // stay within twelve.
    for (int row = 11; row <= 22; ++row) {
      std::string text = sim::Row(row).substr(2, 76);
      // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole row is erased and
      // then skipped.
      text.erase(text.find_last_not_of(' ') + 1);
      if (!text.empty()) texts.push_back(text);
    }
    return texts;
  }
};

TEST_F(TreeWalk, HandlesALevelsFilesBeforeEnteringItsSubdirectories) {
  Root().AddFile("A.COM");
  Root().AddDirectory("DOS").AddFile("B.EXE");
  Root().AddDirectory("UTIL");
  Walk();
  EXPECT_EQ(WindowTexts(), (std::vector<std::string>{"D:\\", "D:\\A.COM", "D:\\DOS\\",
                                                     "D:\\DOS\\B.EXE", "D:\\UTIL\\"}));
  std::vector<std::string> lines = ListingLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), "A        COM");
  EXPECT_EQ(lines[1].substr(0, 12), "B        EXE");
  EXPECT_EQ(lines[1].substr(50), "D:\\DOS\\");
  // The root counts as a directory beside DOS and UTIL.
  EXPECT_EQ(runTotals.directories, 3);
  EXPECT_EQ(runTotals.files, 2);
  // The path is cut back to the root's own pattern after the subdirectories, whose names were
  // added to it.
  EXPECT_STREQ(scanPath, "D:\\*.*");
}

TEST_F(TreeWalk, CountsTheRootAndEmptySubdirectories) {
  Walk();
  EXPECT_EQ(runTotals.directories, 1);
  Root().AddDirectory("EMPTY");
  Walk();
  // The second walk adds two, the root again and EMPTY, to the one already counted.
  EXPECT_EQ(runTotals.directories, 3);
  EXPECT_EQ(runTotals.files, 0);
}

TEST_F(TreeWalk, RecordsTheVolumeLabelAsElevenCharacters) {
  sim::pc.drives[3].label = "MYDISK";
  Walk();
  // Six characters are padded with five blanks; the eleven of the next label fill the field
  // exactly.
  EXPECT_STREQ(volumeLabel, "MYDISK     ");
  sim::pc.drives[3].label = "DISK_NUMBER";
  Walk();
  EXPECT_STREQ(volumeLabel, "DISK_NUMBER");
  // The label is not counted as a file.
  EXPECT_EQ(runTotals.files, 0);
}

TEST_F(TreeWalk, ListsHiddenAndSystemFilesLikeAnyOther) {
  Root().AddFile("IO.SYS", "", kAttrHidden | kAttrSystem | kAttrReadOnly);
  Root().AddFile("HIDE.COM", "", kAttrHidden | kAttrArchive);
  Root().AddFile("SYS.EXE", "", kAttrSystem);
  Walk();
  std::vector<std::string> lines = ListingLines();
  // IO.SYS gets no listing line but is still among the three files counted below.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(41, 4), "-h-a");
  EXPECT_EQ(lines[1].substr(41, 4), "--s-");
  EXPECT_EQ(runTotals.files, 3);
}

// A directory is entered when it has no bits besides the directory bit but
// read-only and archive; a hidden or system one is neither counted nor
// entered, and a directory's name is never classified.
TEST_F(TreeWalk, EntersDirectoriesWithReadOnlyOrArchiveBitsButNotHiddenOrSystemOnes) {
  const std::pair<const char*, uint8_t> directories[] = {
      {"PLAIN", kAttrDirectory},
      {"RO", kAttrDirectory | kAttrReadOnly},
      {"ARCH", kAttrDirectory | kAttrArchive},
      {"ROARCH", kAttrDirectory | kAttrReadOnly | kAttrArchive},
      {"HIDDEN", kAttrDirectory | kAttrHidden},
      {"SYSTEM", kAttrDirectory | kAttrSystem},
      {"ROHIDDEN", kAttrDirectory | kAttrReadOnly | kAttrHidden},
      {"ARCHSYS", kAttrDirectory | kAttrArchive | kAttrSystem},
  };
  for (const auto& [name, attribute] : directories)
    Root().AddDirectory(name, attribute).AddFile("IN.COM");
  // The archive inside shows that TOOLS.COM was entered, as only then can the ZIP count reach 1.
  Root().AddDirectory("TOOLS.COM").AddFile("OLD.ZIP");
  Walk();
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{
                                "IN       COM        0   1-01-80  12:00a  ---a     D:\\PLAIN\\",
                                "IN       COM        0   1-01-80  12:00a  ---a     D:\\RO\\",
                                "IN       COM        0   1-01-80  12:00a  ---a     D:\\ARCH\\",
                                "IN       COM        0   1-01-80  12:00a  ---a     D:\\ROARCH\\",
                            }));
  // The root, the four directories without hidden or system bits, and TOOLS.COM.
  EXPECT_EQ(runTotals.directories, 6);
  EXPECT_EQ(runTotals.files, 5);
  // Only the four IN.COM files; a fifth would mean that the directory TOOLS.COM was taken for a
  // program.
  EXPECT_EQ(runTotals.com, 4);
  EXPECT_EQ(runTotals.zip, 1);
}

TEST_F(TreeWalk, NeverDescendsIntoDotEntriesFoundLaterInADirectory) {
  sim::Node& sub = Root().AddDirectory("SUB");
  sub.AddFile("X.TXT");
  // The dot entries stand behind an ordinary file, so passing over the first two entries of a
  // search would not be enough. LOOP.COM would raise the COM count if ".." were entered.
  sub.AddDirectory("..").AddFile("LOOP.COM");
  sub.AddDirectory(".");
  Walk();
  EXPECT_EQ(runTotals.directories, 2);
  EXPECT_EQ(runTotals.com, 0);
}

TEST_F(TreeWalk, ClassifiesOnTheWholeNameAndCountsOthers) {
  Root().AddFile("README");
  Root().AddFile("NOTES.TXT");
  Root().AddFile("PACK.PAK");
  Root().AddFile("OLD.ARC");
  Root().AddFile("CLOCK.ACC");
  Root().AddFile("PAINT.APP");
  Walk();
  EXPECT_EQ(runTotals.files, 6);
  EXPECT_EQ(runTotals.pak, 1);
  EXPECT_EQ(runTotals.arc, 1);
  EXPECT_EQ(runTotals.acc, 1);
  EXPECT_EQ(runTotals.app, 1);
  std::vector<std::string> lines = ListingLines();
  // The PAK and ARC files are counted by kind but get no line here; README and NOTES.TXT enter
  // only the total.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), "CLOCK    ACC");
  EXPECT_EQ(lines[1].substr(0, 12), "PAINT    APP");
  std::vector<std::string> texts = WindowTexts();
  // A name without an extension is shown with its dot all the same. Index 0 is the root's own
  // text.
  EXPECT_EQ(texts[1], "D:\\README.");
  EXPECT_EQ(texts[2], "D:\\NOTES.TXT");
}

TEST_F(TreeWalk, DisplayModesChooseWhatTheWindowShows) {
  Root().AddFile("A.COM");
  Root().AddFile("B.TXT");
  Root().AddDirectory("SUB");
  const std::pair<char, std::vector<std::string>> cases[] = {
      {'A', {"D:\\", "D:\\A.COM", "D:\\B.TXT", "D:\\SUB\\"}},
      {'P', {"D:\\A.COM"}},
      {'D', {"D:\\", "D:\\SUB\\"}},
      {'N', {}},
  };
  for (const auto& [mode, texts] : cases) {
    // Empties the window, or the texts of the mode before would still stand in the rows that are
    // read back.
    ScreenFill(0x0720, 11, 1, 22, 78);
    // 'A' shows directories and files, 'P' leaves out the directories and B.TXT, 'D' shows
    // directories alone and 'N' nothing.
    runOptions.displayMode[0] = mode;
    Walk();
    EXPECT_EQ(WindowTexts(), texts) << mode;
  }
}

TEST_F(TreeWalk, RefreshesTheRunningCountsAfterEveryFile) {
  Root().AddFile("A.COM");
  Root().AddFile("B.TXT");
  Root().AddDirectory("SUB").AddFile("C.EXE");
  diskNumber = 1;
  Walk();
  // One text for each file and none for a directory: entering SUB shows only in the text for
  // C.EXE. B.TXT raises the file total but not EXE+COM.
  EXPECT_EQ(sim::pc.statusTexts, (std::vector<std::string>{
                                     " Disks: 1, Directories: 1, Total files: 1, EXE+COM: 1",
                                     " Disks: 1, Directories: 1, Total files: 2, EXE+COM: 1",
                                     " Disks: 1, Directories: 2, Total files: 3, EXE+COM: 2",
                                 }));
}

// A disk image may store control bytes in its names. The listing and the
// CSV rows show them as '?', as they show an archive member's, so no name
// breaks a line or acts on a terminal; a directory of such a name is
// entered like any other, through the bytes it holds. host_path keeps the
// bytes, written \xHH.
TEST_F(TreeWalk, NamesWithControlBytesAreShownAsQuestionMarksAndWalked) {
  // Set before the walk because the host_path column starts with this root.
  sim::pc.hostRoots[3] = "/srv/d";
  Root().AddFile("B\r\n.EXE");
  Root().AddDirectory("DIR\x1B").AddFile("A\x7F.COM");
  ASSERT_GE(OpenCsvListing("C:\\LIST.CSV", "wb"), 0);
  ASSERT_TRUE(WriteCsvHeader());
  Walk();
  // Closed before the file is read back, so that the comparison sees the complete CSV.
  CloseCsvListing();
  const std::string columns = "        0   1-01-80  12:00a  ---a     ";
  EXPECT_EQ(ListingLines(), (std::vector<std::string>{"B??      EXE" + columns + "D:\\",
                                                      "A?       COM" + columns + "D:\\DIR?\\"}));
  EXPECT_EQ(
      sim::ReadFile("C:\\LIST.CSV"),
      std::string(kCsvHeader) +
          ",,D:,D:\\,B??,EXE,0,1980-01-01,00:00:00,---a,,/srv/d/B\\x0D\\x0A.EXE\r\n"
          ",,D:,D:\\DIR?\\,A?,COM,0,1980-01-01,00:00:00,---a,,/srv/d/DIR\\x1B/A\\x7F.COM\r\n");
  // The root and the directory with the control byte in its name.
  EXPECT_EQ(runTotals.directories, 2);
}

}  // namespace
