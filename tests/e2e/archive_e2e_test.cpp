// Real archives made by Info-ZIP zip and Debian arc, exploded by the program
// through the terminal: the MemberLines of the listing, whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

class ArchiveE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    e2e::WriteArchiveSources(source);
    source.write("EDIT.DOC", "manual");
    drive.mkdir("UTIL");
    // zip and arc store local times: both sides run in UTC.
    Shell("touch -d '1990-03-15 01:10:00' *.*");
  }
  // Every command of the line, not only the first, runs in UTC.
  void Shell(const std::string& command) {
    ASSERT_TRUE(e2e::ShellInUtc(source.path(), command)) << command;
  }
  // Runs the program on drive C with explode on and returns the listing's
  // MemberLines, and every byte the program sent to the terminal.
  std::vector<std::string> MemberLines(std::string* terminalBytes = nullptr) {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    auto screen = e2e::StartTalvikon(launch);
    e2e::Answers answers;
    answers.drive = "C";
    answers.displayMode = "A";
    answers.explode = "Y";
    EXPECT_TRUE(e2e::AnswerPrompts(*screen, answers));
    screen->type("N");
    EXPECT_EQ(screen->waitExit(5000), 0);
    if (terminalBytes) *terminalBytes = screen->raw;
    std::vector<std::string> lines;
    std::istringstream listing(work.read("TALVIKON.TK!"));
    for (std::string line; std::getline(listing, line);)
      if (line.find("  ????  >  ") != std::string::npos)
        lines.push_back(line.substr(0, line.size() - 1));
    return lines;
  }

  e2e::TempDir source;
  e2e::TempDir drive;
  e2e::TempDir work;
};

TEST_F(ArchiveE2e, InfoZipArchiveListsItsProgramMembersInFileOrder) {
  Shell("zip -q '" + drive / "UTIL/TOOLS.ZIP" + "' SETUP.EXE README.TXT INSTALL.BAT");
  EXPECT_EQ(MemberLines(),
            (std::vector<std::string>{
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
                "INSTALL  BAT       11  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
}

// zip -fd leaves the compressed size to the data descriptor behind the
// data; the central directory tells where the next header starts.
TEST_F(ArchiveE2e, StreamedZipListsEveryMember) {
  Shell("zip -q -fd '" + drive / "UTIL/TOOLS.ZIP" + "' SETUP.EXE INSTALL.BAT");
  EXPECT_EQ(MemberLines(),
            (std::vector<std::string>{
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
                "INSTALL  BAT       11  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
}

TEST_F(ArchiveE2e, Zip64ArchiveListsTrueSizesFromItsExtendedRecords) {
  Shell("zip -q -fz '" + drive / "UTIL/TOOLS.ZIP" + "' SETUP.EXE INSTALL.BAT");
  EXPECT_EQ(MemberLines(),
            (std::vector<std::string>{
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
                "INSTALL  BAT       11  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
}

TEST_F(ArchiveE2e, ArcArchiveReadAlikeUnderArcAndPakNames) {
  Shell("arc a EDIT.ARC EDIT.COM EDIT.DOC SETUP.EXE");
  Shell("cp EDIT.ARC '" + drive / "UTIL/EDIT.ARC" + "' && cp EDIT.ARC '" + drive / "UTIL/EDIT.PAK" +
        "'");
  EXPECT_EQ(MemberLines(),
            (std::vector<std::string>{
                "EDIT     COM    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.ARC",
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.ARC",
                "EDIT     COM    17433  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.PAK",
                "SETUP    EXE    23528  15-03-90   1:10a  ????  >  C:\\UTIL\\EDIT.PAK"}));
}

// A stored name with an escape sequence neither breaks the listing nor
// reaches the terminal.
TEST_F(ArchiveE2e, ControlCodesInStoredNamesNeverReachListingOrTerminal) {
  source.write("EVIL\x1B[2J.EXE", "MZ");
  Shell("touch -d '1990-03-15 01:10:00' *.EXE && zip -q '" + drive / "UTIL/TOOLS.ZIP" +
        "' \"$(printf 'EVIL\\033[2J.EXE')\"");
  std::string terminal;
  EXPECT_EQ(MemberLines(&terminal),
            (std::vector<std::string>{
                "EVIL?[2J EXE        2  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP"}));
  EXPECT_EQ(terminal.find("EVIL\x1B"), std::string::npos);
}

}  // namespace
