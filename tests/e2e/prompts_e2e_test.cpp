// The drive table and the five prompts on a real terminal, with drives named
// by TALVIKON_DRIVES, and the listing's already-exists question on a second run.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "e2e_support.h"

namespace {

using e2e::Row;

// A drive line with its figures masked: the host's file system decides the
// capacity (and its cluster rounding), and free space moves while other
// tests write. The figures themselves are the drive survey's to check.
std::string DriveLine(char letter, const char* type, const char* network) {
  char line[96];
  std::snprintf(line, sizeof line, "   %c:    <capacity>    <available>    %s    %s", letter, type,
                network);
  std::string text = line;
  return text.erase(text.find_last_not_of(' ') + 1);
}

// The row with its Capacity and Available figures masked and its trailing
// blanks cut.
std::string MaskFigures(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return std::regex_replace(row, std::regex(R"(^(   .:    ) *\d+(    ) *\d+(    ))"),
                            "$1<capacity>$2<available>$3");
}

class PromptsE2e : public ::testing::Test {
 protected:
  std::unique_ptr<PtyScreen> Start() {
    return e2e::StartTalvikon({"C=" + c.path() + ";E=" + e.path() + ",remote;F=" + f.path() +
                                   ",removable;G=" + c.path() + "/missing",
                               work.path(),
                               {}});
  }
  e2e::TempDir c, e, f, work;
};

TEST_F(PromptsE2e, DriveTableShowsTheMappedDrives) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  EXPECT_EQ(screen->row(6), Row(" Drive    Capacity    Available       Type       Network"));
  EXPECT_EQ(screen->row(7), Row(" -----   ---------    ---------    ----------    -------"));
  // The map names no A: or B:, F: is removable (listed only as A: or B:
  // would be) and G:'s directory is missing.
  EXPECT_EQ(MaskFigures(screen->row(8)), DriveLine('C', "Fixed     ", "Local "));
  EXPECT_EQ(MaskFigures(screen->row(9)), DriveLine('E', "Fixed     ", "Remote"));
  EXPECT_EQ(screen->row(10), Row(""));
}

TEST_F(PromptsE2e, FivePromptsAnsweredByTypingAndTheListingLandsInTheWorkingDirectory) {
  c.write("APP/RUN.EXE", "MZ");
  auto screen = Start();
  e2e::Answers answers;
  answers.drive = "c";
  answers.displayMode = "d";
  answers.explode = "n";
  answers.machineId = "Front desk";
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, answers));
  EXPECT_EQ(screen->row(4), Row(" Analyse which drive [all local hard disks]:  C: "));
  EXPECT_EQ(screen->row(5),
            Row(" Display [A]ll, [P]rograms, [D]irectories or [N]one?:  Directories "));
  EXPECT_EQ(screen->row(6), Row(" Explode through archives (ZIP,ARC,PAK)? (Y/N):  No "));
  EXPECT_EQ(screen->row(7), Row(" Machine Identification:  Front desk" + std::string(21, ' ')));
  EXPECT_EQ(screen->row(8), Row(" Output file name:  TALVIKON.TK!" + std::string(48, ' ')));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(5000), 0);
  std::string listing = work.read("TALVIKON.TK!");
  EXPECT_NE(listing.find("\t\tAudit of Machine Id: Front desk\r\n"), std::string::npos);
  EXPECT_NE(listing.find("RUN      EXE        2"), std::string::npos);
}

TEST_F(PromptsE2e, ASecondRunAsksWhatToDoWithTheExistingListing) {
  work.write("TALVIKON.TK!", "first run\r\n");
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  const std::string question = Row(" 'TALVIKON.TK!' already exists. Overwrite, Append, Fail?", 79);
  screen->type("c\r\r\rLab\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  screen->type("\r");
  ASSERT_TRUE(screen->waitForRow(24, question.substr(0, 60)) && screen->settle());
  EXPECT_EQ(screen->row(9), Row(""));
  EXPECT_EQ(screen->row(10).substr(0, 14), "  TALVIKON.TK!");  // the existing listings
  screen->type("f");
  ASSERT_TRUE(screen->waitForRow(24, " Unable to open TALVIKON.TK! (error 0)") && screen->settle());
  EXPECT_EQ(work.read("TALVIKON.TK!"), "first run\r\n");
  screen->type("\r");
  ASSERT_TRUE(screen->waitForRow(24, question.substr(0, 60)) && screen->settle());
  screen->type("a");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain));
  screen->type("y");
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("c\r\r\rLab\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  screen->type("\r");
  ASSERT_TRUE(screen->waitForRow(24, question.substr(0, 60)) && screen->settle());
  screen->type("o");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(5000), 0);
  std::string listing = work.read("TALVIKON.TK!");
  // Overwritten by the second run, whose first page is page 3.
  EXPECT_EQ(listing.find("first run"), std::string::npos);
  EXPECT_EQ(listing[0], '\f');
  EXPECT_NE(listing.find(" Page   3\r\n"), std::string::npos);
}

TEST_F(PromptsE2e, AListingInAMissingDirectoryIsRefusedWithErrorThree) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("c\r\r\rLab\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  screen->type(std::string(12, '\x7f') + "NODIR/OUT.TK!\r");
  ASSERT_TRUE(screen->waitForRow(24, " Unable to open NODIR/OUT.TK! (error 3)") &&
              screen->settle());
  EXPECT_EQ(screen->row(8).substr(19, 15), "[NODIR/OUT.TK!_");
}

}  // namespace
