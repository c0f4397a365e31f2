// A whole audit through the terminal on real directory trees: program files
// in several levels, a dot-file, a read-only file, a symbolic-link loop, long
// names, a sparse file of 5 GiB and a directory deeper than DOS's 69
// characters, on two drives, in display modes A and N. The listing is
// compared as a whole with tests/e2e/expected/two_drives.lst, with the
// header dates, the machine snapshot and the disk figures masked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <regex>
#include <string>

#include "e2e_support.h"

namespace {

std::string ReadSourceFile(const std::string& relative) {
  std::ifstream in(std::string(TALVIKON_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A ScanWindow row: the text in the frame's interior.
std::string WindowRow(const std::string& text) {
  std::string interior = " " + text;
  interior.resize(78, ' ');
  return "\u2551" + interior + "\u2551";
}

void SetTime(const std::string& path, int year, int month, int day, int hour, int minute) {
  ASSERT_TRUE(e2e::SetEntryTime(path, year, month, day, hour, minute)) << path;
}

std::string Masked(std::string listing) {
  // Header dates, the machine snapshot of page 1, and the disk figures.
  listing = std::regex_replace(listing, std::regex(R"(\r\n \d\d/\d\d/\d\d )"), "\r\n DD/MM/YY ");
  size_t snapshot = listing.find("\t\tSnapshot taken:");
  size_t page2 = listing.find('\f');
  if (snapshot != std::string::npos && page2 != std::string::npos)
    listing.replace(snapshot, page2 - snapshot, "<machine snapshot>\r\n");
  listing = std::regex_replace(listing, std::regex(R"(Capacity: +\d+   Free Space: +\d+)"),
                               "Capacity: <n>   Free Space: <n>");
  return listing;
}

class ScanE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    c.write("COMMAND.COM", std::string(47845, 'c'));
    SetTime(c / "COMMAND.COM", 1991, 4, 9, 5, 0);
    c.write(".hidden.exe", "MZ");
    SetTime(c / ".hidden.exe", 1999, 12, 31, 23, 59);
    c.write("readonly.bat", "@echo off\r\n");
    SetTime(c / "readonly.bat", 2000, 1, 1, 0, 15);
    chmod((c / "readonly.bat").c_str(), 0444);
    c.write("A very long program name.exe", "MZ long");
    SetTime(c / "A very long program name.exe", 2010, 6, 30, 12, 0);
    c.write("notes.txt", "text");
    ASSERT_EQ(symlink("loop", (c / "loop").c_str()), 0);
    ASSERT_EQ(symlink(c.path().c_str(), (c / "back to top").c_str()), 0);
    int fd = open((c / "big.exe").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 5LL << 30), 0);
    close(fd);
    SetTime(c / "big.exe", 2021, 2, 3, 13, 5);
    c.write("DOS/FORMAT.COM", std::string(22923, 'f'));
    SetTime(c / "DOS/FORMAT.COM", 1991, 4, 9, 5, 0);
    c.write("DOS/readme", "doc");
    std::string deep = "tools";
    for (int level = 1; level <= 9; ++level) deep += "/level" + std::to_string(level) + "dir";
    c.write(deep + "/DEEP.PIF", std::string(545, 'p'));
    SetTime(c / (deep + "/DEEP.PIF"), 2005, 5, 5, 17, 45);
    for (const std::string& dir : {std::string("DOS"), std::string("tools"), deep}) {
      SetTime(c / dir, 2001, 1, 1, 0, 0);
    }
    d.write("GAME.EXE", std::string(123456789 % 1000, 'g'));
    SetTime(d / "GAME.EXE", 1990, 3, 15, 1, 10);
    d.write("BIN/SETUP.BAT", "x");
    SetTime(d / "BIN/SETUP.BAT", 1980, 1, 1, 0, 0);
    d.write("BIN/old.app", "x");
    SetTime(d / "BIN/old.app", 1970, 1, 1, 0, 0);
  }
  void TearDown() override { chmod((c / "readonly.bat").c_str(), 0644); }

  // One whole run in a display mode; returns the listing.
  std::string Audit(const std::string& mode, std::vector<std::string>* totals) {
    auto screen = e2e::StartTalvikon({"C=" + c.path() + ";D=" + d.path(), work.path(), {}});
    e2e::Answers answers;
    answers.displayMode = mode;
    answers.machineId = "Lab PC 3";
    answers.outputName = "AUDIT" + mode + ".TK!";
    EXPECT_TRUE(e2e::AnswerPrompts(*screen, answers, 30000));
    for (int row = 11; row <= 22; ++row) totals->push_back(screen->row(row));
    screen->type("n");
    EXPECT_EQ(screen->waitExit(5000), 0);
    return work.read("AUDIT" + mode + ".TK!");
  }

  e2e::TempDir c, d, work;
};

TEST_F(ScanE2e, ListingOfTwoDrivesMatchesTheExpectedFileInModesAAndN) {
  std::string expected = ReadSourceFile("tests/e2e/expected/two_drives.lst");
  for (const std::string mode : {"A", "N"}) {
    SCOPED_TRACE("display mode " + mode);
    std::vector<std::string> totals;
    std::string listing = Masked(Audit(mode, &totals));
    EXPECT_EQ(listing, expected);
    if (listing != expected) std::fprintf(stderr, "---- listing ----\n%s", listing.c_str());
    const char* window[] = {
        "",
        "No of disks=2, directories=14, files=13",
        "",
        "File types: EXE=4, COM=2, BAT=2, PIF=1, APP=1, ACC=0",
        "            ZIP=0, ARC=0, PAK=0, Others=3",
        "",
        "Found in archives: EXE=0, COM=0, BAT=0, PIF=0, Others=0",
        "",
        "Totals: EXE=4, COM=2, BAT=2, PIF=1, APP=1, ACC=0",
        "",
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(totals[i], WindowRow(window[i])) << i;
    EXPECT_EQ(totals[10].rfind("\u2551 Analysis ran for ", 0), 0u) << totals[10];
  }
}

}  // namespace
