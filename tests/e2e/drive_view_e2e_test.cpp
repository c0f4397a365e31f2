// The DOS view of Linux directories stays current, through the terminal: a
// diskette series whose directory is changed between diskettes, a tree
// renamed between two runs of one invocation, and listing names that are not
// 8.3 names, which must raise the existence question before anything is
// overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;
using e2e::WindowRow;

const std::string kBackspaces(sizeof "TALVIKON.TK!" - 1, '\x7f');

std::vector<std::string> EntryLines(const std::string& listing) {
  std::vector<std::string> entries;
  for (const std::string& line : e2e::ListingLines(listing))
    if (e2e::IsEntryLine(line)) entries.push_back(line);
  return entries;
}

// A ProgramLine of a plain (archive-bit) file dated 15-03-90 at the time given.
std::string ProgramLine(const char* name, const char* ext, unsigned long size, const char* time,
                        const char* dir) {
  char line[160];
  std::snprintf(line, sizeof line, "%-8s %-3s %8lu  15-03-90  %s  ---a     %s", name, ext, size,
                time, dir);
  return line;
}

void Dated(const std::string& path, int hour, int minute) {
  ASSERT_TRUE(e2e::SetEntryTime(path, 1990, 3, 15, hour, minute)) << path;
}

// The dialogue up to the output prompt (drive, mode N, no exploding), then the name typed.
void AnswerUpToTheOutputName(PtyScreen& screen, const std::string& drive,
                             const std::string& outputName) {
  ASSERT_TRUE(e2e::WaitForDrivePrompt(screen));
  screen.type(drive + "\r\x7fN\r\x7fN\rLAB PC\r");
  ASSERT_TRUE(e2e::WaitForPrompt(screen, 8, e2e::kOutputPrompt));
  screen.type(kBackspaces + outputName + "\r");
}

// A StatusLine text around a name, the name shown by its end after "..."
// when the text would pass 78 columns.
std::string AroundName(const std::string& before, const std::string& name,
                       const std::string& after) {
  size_t length = before.size() + name.size() + after.size();
  if (length <= 78) return before + name + after;
  return before + "..." + name.substr(length - 78 + 3) + after;
}

bool WaitForStatus(PtyScreen& screen, const std::string& text) {
  return screen.waitForRow(24, text, 10000) && screen.settle();
}

class DriveViewE2e : public ::testing::Test {
 protected:
  e2e::TempDir disk;
  e2e::TempDir work;
};

// Diskette 1 holds ONE.COM and sub/X.EXE. Before diskette 2 the directory is
// emptied and filled again with SUB/Y.EXE (a new directory under the old
// DOS name) and TWO.EXE; before diskette 3, TWO.EXE is rewritten in place,
// which leaves the directory's times as they were. Each diskette is listed as it is.
TEST_F(DriveViewE2e, EveryDisketteOfASeriesIsReadAsItIsNow) {
  disk.write("ONE.COM", "one");
  disk.write("sub/X.EXE", "MZx");
  Dated(disk / "ONE.COM", 1, 10);
  Dated(disk / "sub/X.EXE", 1, 20);
  e2e::Launch launch;
  launch.drives = "A=" + disk.path() + ",removable";
  launch.workingDirectory = work.path();
  auto screen = e2e::StartTalvikon(launch);
  AnswerUpToTheOutputName(*screen, "A", "SERIES.TK!");
  const std::string another = "Analyse another diskette for the same file (Y/N)";

  ASSERT_TRUE(WaitForStatus(*screen, "Place diskette #1")) << screen->row(24);
  screen->type(" ");
  ASSERT_TRUE(WaitForStatus(*screen, another)) << screen->row(24);
  struct stat rootBefore;
  ASSERT_EQ(stat(disk.path().c_str(), &rootBefore), 0);
  std::filesystem::remove_all(disk / "ONE.COM");
  std::filesystem::remove_all(disk / "sub");
  disk.write("SUB/Y.EXE", "MZyy");
  disk.write("TWO.EXE", "MZ12");
  Dated(disk / "SUB/Y.EXE", 2, 30);
  Dated(disk / "TWO.EXE", 2, 40);
  // The directory's modification time put back as it was (touch -r).
  const timespec rootTimes[2] = {rootBefore.st_atim, rootBefore.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, disk.path().c_str(), rootTimes, 0), 0);
  screen->type("y");
  ASSERT_TRUE(WaitForStatus(*screen, "Place diskette #2")) << screen->row(24);
  screen->type(" ");
  ASSERT_TRUE(WaitForStatus(*screen, another)) << screen->row(24);

  struct stat dirBefore, dirAfter;
  ASSERT_EQ(stat(disk.path().c_str(), &dirBefore), 0);
  {
    int fd = open((disk / "TWO.EXE").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "MZ rewritten, 25 bytes  .", 25), 25);
    close(fd);
  }
  Dated(disk / "TWO.EXE", 3, 50);
  ASSERT_EQ(stat(disk.path().c_str(), &dirAfter), 0);
  ASSERT_EQ(dirAfter.st_mtim.tv_nsec, dirBefore.st_mtim.tv_nsec);  // the directory's times
  ASSERT_EQ(dirAfter.st_ctim.tv_nsec, dirBefore.st_ctim.tv_nsec);  // are untouched
  screen->type("y");
  ASSERT_TRUE(WaitForStatus(*screen, "Place diskette #3")) << screen->row(24);
  screen->type(" ");
  ASSERT_TRUE(WaitForStatus(*screen, another)) << screen->row(24);
  screen->type("n");
  ASSERT_TRUE(WaitForStatus(*screen, e2e::kRunAgain)) << screen->row(24);
  EXPECT_EQ(screen->row(12), WindowRow("No of disks=3, directories=6, files=6"));
  EXPECT_EQ(screen->row(14), WindowRow("File types: EXE=5, COM=1, BAT=0, PIF=0, APP=0, ACC=0"));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(10000), 0);

  EXPECT_EQ(EntryLines(work.read("SERIES.TK!")),
            (std::vector<std::string>{
                ProgramLine("ONE", "COM", 3, " 1:10a", "A:\\"),
                ProgramLine("X", "EXE", 3, " 1:20a", "A:\\SUB\\"),
                ProgramLine("TWO", "EXE", 4, " 2:40a", "A:\\"),
                ProgramLine("Y", "EXE", 4, " 2:30a", "A:\\SUB\\"),
                ProgramLine("TWO", "EXE", 25, " 3:50a", "A:\\"),
                ProgramLine("Y", "EXE", 4, " 2:30a", "A:\\SUB\\"),
            }));
}

// "run again" after `mv Games games`: the second run walks the renamed
// directory, which still has the DOS name GAMES.
TEST_F(DriveViewE2e, ADirectoryRenamedBetweenRunsIsWalkedInTheNextRun) {
  disk.write("Games/DOOM.EXE", "MZdoom");
  Dated(disk / "Games/DOOM.EXE", 1, 10);
  e2e::Launch launch;
  launch.drives = "C=" + disk.path();
  launch.workingDirectory = work.path();
  auto screen = e2e::StartTalvikon(launch);
  e2e::Answers answers;
  answers.drive = "C";
  answers.displayMode = "N";
  answers.explode = "N";
  answers.outputName = "FIRST.TK!";
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, answers)) << screen->row(24);
  std::filesystem::rename(disk / "Games", disk / "games");
  screen->type("y");
  answers.outputName = "SECOND.TK!";
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, answers)) << screen->row(24);
  // The run totals carry over from the first run.
  EXPECT_EQ(screen->row(12), WindowRow("No of disks=2, directories=4, files=2"));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(10000), 0);
  const std::vector<std::string> doom = {ProgramLine("DOOM", "EXE", 6, " 1:10a", "C:\\GAMES\\")};
  EXPECT_EQ(EntryLines(work.read("FIRST.TK!")), doom);
  EXPECT_EQ(EntryLines(work.read("SECOND.TK!")), doom);
}

struct ExistingListing {
  std::string typed;     // the name typed at the output prompt
  std::string hostFile;  // the file it names, under the working directory
};

// Names that are not 8.3 names, hidden ones, and names with a path or a
// drive, relative and absolute: each raises the question; Fail leaves the
// file whole, Append adds to it.
TEST_F(DriveViewE2e, ExistingListingsUnderAnyNameRaiseTheQuestion) {
  disk.write("TOOL.COM", "c");
  Dated(disk / "TOOL.COM", 1, 10);
  work.mkdir("sub");
  const ExistingListing cases[] = {
      {"listing-long.tk!", "listing-long.tk!"},         {".hid.tk!", ".hid.tk!"},
      {"sub/listing-long.tk!", "sub/listing-long.tk!"}, {"D:\\SUB\\.hid.tk!", "sub/.hid.tk!"},
      {work / "listing-long.tk!", "listing-long.tk!"},
  };
  for (const ExistingListing& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string kept = "13 bytes kept";
    work.write(c.hostFile, kept);
    e2e::Launch launch;
    launch.drives = "C=" + disk.path() + ";D=" + work.path();
    launch.workingDirectory = work.path();
    auto screen = e2e::StartTalvikon(launch);
    AnswerUpToTheOutputName(*screen, "C", c.typed);
    const std::string question =
        " " + AroundName("'", c.typed, "' already exists. Overwrite, Append, Fail?");
    ASSERT_TRUE(WaitForStatus(*screen, question)) << screen->row(24);
    EXPECT_EQ(screen->row(24).substr(0, 79), Row(question, 79));
    screen->type("f");
    ASSERT_TRUE(WaitForStatus(*screen, " " + AroundName("Unable to open ", c.typed, " (error 0)")))
        << screen->row(24);
    EXPECT_EQ(work.read(c.hostFile), kept);
    screen->type("\r");
    ASSERT_TRUE(WaitForStatus(*screen, question)) << screen->row(24);
    screen->type("a");
    ASSERT_TRUE(WaitForStatus(*screen, e2e::kRunAgain)) << screen->row(24);
    screen->type("n");
    EXPECT_EQ(screen->waitExit(10000), 0);
    std::string listing = work.read(c.hostFile);
    EXPECT_EQ(listing.substr(0, kept.size()), kept);
    EXPECT_EQ(EntryLines(listing.substr(kept.size())),
              (std::vector<std::string>{ProgramLine("TOOL", "COM", 1, " 1:10a", "C:\\")}));
    std::filesystem::remove(work / c.hostFile);
  }
}

}  // namespace
