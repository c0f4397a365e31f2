// Trees of awkward shape and names, through the terminal: 10,000 long names
// in one directory, a chain of directories 200 deep, and names holding
// blanks, line feeds, escape sequences and bytes that are not UTF-8. The scan
// completes and nothing but the program's own screen reaches the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;
using e2e::WindowRow;

const std::string kFrameTop = "\u2554" + [] {
  std::string line;
  for (int i = 0; i < 78; ++i) line += "\u2550";
  return line;
}() + "\u2557";
const std::string kFrameBottom = "\u255a" + kFrameTop.substr(3, 78 * 3) + "\u255d";

std::vector<std::string> ProgramLines(const std::string& listing) {
  std::vector<std::string> lines;
  for (const std::string& line : e2e::ListingLines(listing))
    if (e2e::IsEntryLine(line)) lines.push_back(line);
  return lines;
}

// The whole screen at the end of a run in display mode A with explode off:
// rows 11-20 of the ScanWindow are given, and the elapsed time is read from
// the screen itself.
std::vector<std::string> TotalsScreen(const std::vector<std::string>& actual,
                                      const std::vector<std::string>& totals) {
  std::vector<std::string> rows = {
      Row(" TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks"),
      Row("                    Licensed Software Inventory Audit Suite"),
      Row("                Generate directory listing of .COM & .EXE files"),
      Row(""),
      Row(" Analyse which drive [all local hard disks]:  C: "),
      Row(" Display [A]ll, [P]rograms, [D]irectories or [N]one?:  All "),
      Row(" Explode through archives (ZIP,ARC,PAK)? (Y/N):  No "),
      Row(" Machine Identification:  LAB PC" + std::string(25, ' ')),
      Row(" Output file name:  TALVIKON.TK!" + std::string(48, ' ')),
      Row(""),
      kFrameTop,
  };
  for (const std::string& text : totals) rows.push_back(WindowRow(text));
  std::smatch time;
  static const std::regex elapsed("\u2551 (Analysis ran for \\d+\\.\\d\\d seconds) +\u2551");
  bool timed = actual.size() > 21 && std::regex_match(actual[21], time, elapsed);
  rows.push_back(WindowRow(timed ? time[1].str() : "Analysis ran for <missing>"));
  rows.push_back(WindowRow(""));
  rows.push_back(kFrameBottom);
  rows.push_back(Row(std::string(" ") + e2e::kRunAgain));
  return rows;
}

// Rows 11-20 of the totals with explode off.
std::vector<std::string> Totals(const std::string& counts, const std::string& types) {
  return {"",
          "No of disks=1, " + counts,
          "",
          "File types: " + types,
          "            ZIP=0, ARC=0, PAK=0, Others=0",
          "",
          "Found in archives: Not checked",
          "",
          "Totals: " + types,
          ""};
}

class NamesE2e : public ::testing::Test {
 protected:
  e2e::AuditResult Audit() {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    e2e::Answers answers;
    answers.drive = "C";
    answers.displayMode = "A";
    answers.explode = "N";
    return e2e::RunAudit(launch, answers);
  }

  // A one-byte file dated 15 March 1990, 01:10 UTC.
  void WriteDated(const std::string& relative) {
    drive.write(relative, "x");
    ASSERT_TRUE(e2e::SetEntryTime(drive / relative, 1990, 3, 15, 1, 10)) << relative;
  }
  // A ProgramLine of such a file after its name part.
  static std::string Tail(const std::string& extension, const std::string& directory) {
    return " " + extension + "        1  15-03-90   1:10a  ---a     " + directory;
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

// Long names sharing their first six characters need aliases up to ~10000;
// names with blanks, control bytes and bytes that are not UTF-8 get aliases
// of DOS characters, so none of them reaches the listing or the terminal.
TEST_F(NamesE2e, TenThousandLongNamesAndHostileNamesAreListedOnceEach) {
  for (int f = 0; f < 10000; ++f) WriteDated("BIG/program number " + std::to_string(f) + ".exe");
  for (const char* name : {"with space.com", "new\nline.com", "esc\x1b[2J.bat", "bad\xff\xfe.exe",
                           "osc\x1b]0;x\a.pif", "dir\x1b[31mred/IN.COM"})
    WriteDated(std::string("ODD/") + name);

  e2e::AuditResult run = Audit();
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 0);
  std::vector<std::string> lines = ProgramLines(run.listing);
  ASSERT_EQ(lines.size(), 10006u);
  std::set<std::string> aliases;
  for (size_t i = 0; i < 10000; ++i) {
    aliases.insert(lines[i].substr(0, 8));
    ASSERT_EQ(lines[i], lines[i].substr(0, 8) + Tail("EXE", "C:\\BIG\\"));
  }
  EXPECT_EQ(aliases.size(), 10000u);
  EXPECT_EQ(
      std::vector<std::string>(lines.begin() + 10000, lines.end()),
      (std::vector<std::string>{
          "BAD__~1 " + Tail("EXE", "C:\\ODD\\"), "ESC__2~1" + Tail("BAT", "C:\\ODD\\"),
          "NEW_LI~1" + Tail("COM", "C:\\ODD\\"), "OSC__0~1" + Tail("PIF", "C:\\ODD\\"),
          "WITHSP~1" + Tail("COM", "C:\\ODD\\"), "IN      " + Tail("COM", "C:\\ODD\\DIR__3~1\\")}));
  EXPECT_EQ(run.rows,
            TotalsScreen(run.rows, Totals("directories=4, files=10006",
                                          "EXE=10001, COM=3, BAT=1, PIF=1, APP=0, ACC=0")));
  for (const char* sent : {"\x1b[2J.", "\x1b]0;x", "\x1b[31mred", "\xff\xfe"})
    EXPECT_EQ(run.terminalBytes.find(sent), std::string::npos) << sent + 1;
}

// Far deeper than DOS could go: every level is walked, listed with its whole
// path, and shown in the ScanWindow cut to the window's width.
TEST_F(NamesE2e, ChainTwoHundredDeepIsWalkedToItsEnd) {
  std::string path;
  for (int depth = 0; depth <= 200; ++depth, path += "d/") WriteDated(path + "p.com");

  e2e::AuditResult run = Audit();
  ASSERT_TRUE(run.reachedEnd) << run.rows[24];
  EXPECT_EQ(run.exitStatus, 0);
  std::vector<std::string> expected;
  std::string dosPath = "C:\\";
  for (int depth = 0; depth <= 200; ++depth, dosPath += "D\\")
    expected.push_back("P       " + Tail("COM", dosPath));
  EXPECT_EQ(ProgramLines(run.listing), expected);
  EXPECT_EQ(run.rows, TotalsScreen(run.rows, Totals("directories=201, files=201",
                                                    "EXE=0, COM=201, BAT=0, PIF=0, APP=0, ACC=0")));
}

}  // namespace
