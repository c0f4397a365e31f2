// The listing's first page on this machine: the page header and then every
// line of the machine snapshot in its exact form (the values are the
// host's), and nothing else before the first drive's page.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

struct Line {
  const char* pattern;  // a regular expression for the whole line
  bool optional;
};

// The snapshot's lines in their order; optional ones stand only on some
// machines (an AT-class processor, a memory manager, a BIOS table, a mouse).
const Line kFirstPage[] = {
    {R"( TALVIKON! Ver 1\.02P,    Inventory of the programs on PC and DOS disks {10})", false},
    {R"( \d\d/\d\d/\d\d {12}Licensed Software Inventory Audit Suite {11}Page   1)", false},
    {R"( {16}Generate directory listing of \.COM & \.EXE files {17})", false},
    {"", false},
    {"\t\tAudit of Machine Id: Snapshot PC", false},
    {"", false},
    {R"(\t\tSnapshot taken: \d\d:\d\d:\d\d \d\d/\d\d/\d\d)", false},
    {"", false},
    {"\t\t\t Machine Configuration:", false},
    {R"(\t\tCPU type \.{29} (8088/8086|80186|80286|80386))", false},
    {R"(\t\tMS DOS Version \.{23} 5\.0)", false},
    {R"(\t\tCountry Code \.{25} \d{3,5})", false},
    {R"(\t\tConventional Memory \.{18} \d+K)", false},
    {R"(\t\tExtended Memory \.{22} \d+K)", true},
    {R"(\t\tExpanded Memory \(Total\) \.{14} \d+K)", true},
    {R"(\t\tExpanded Memory \(Available\) \.{10} \d+K)", true},
    {R"(\t\tExpanded Memory Version \.{14} \d+\.\d+)", true},
    {R"(\t\tFloppy Disk Drives \.{19} [1-4])", false},
    {R"(\t\tPrinters \.{29} [0-3])", false},
    {R"(\t\tRS-232 Ports \.{25} [0-7])", false},
    {R"(\t\tMaths Coprocessor\? \.{19} (Yes|No))", false},
    {R"(\t\tGames Adaptor\? \.{23} (Yes|No))", false},
    {R"(\t\tBIOS Date \.{28} [ -~]{0,15})", false},
    {R"(\t\tSystem Model \.{25} \$[0-9A-F]{4})", false},
    {R"(\t\tBIOS Revision Level \.{18} \d+)", true},
    {R"(\t\tMicro Channel Implemented \.{12} (Yes|No))", true},
    {R"(\t\tExtended BIOS Data Area Allocated \.{4} (Yes|No))", true},
    {R"(\t\tWait for external event available \.{4} (Yes|No))", true},
    {R"(\t\tKeyboard Intercept Available \.{9} (Yes|No))", true},
    {R"(\t\tReal-time Clock \.{22} (Yes|No))", true},
    {R"(\t\tSlave 8259 Present \.{19} (Yes|No))", true},
    {R"(\t\tDMA Channel 3 Used \.{19} (Yes|No))", true},
    {R"(\t\tMouse \.{32} (Yes|No))", false},
    {R"(\t\tMouse Buttons \.{24} -?\d+)", true},
    {R"(\t\tMouse Language \.{23} (English|French|Dutch|German|Swedish|Finnish|Spanish|Portuguese|Italian|Unknown))",
     true},
    {R"(\t\tMouse Driver Version \.{17} \d+\.\d+)", true},
    {R"(\t\tMouse Type \.{27} (Unknown|Bus mouse|Serial Mouse|InPort Mouse|PS/2 Mouse|HP Mouse))",
     true},
    {R"(\t\tMouse Interrupt \.{22} (PS/2|IRQ\d+))", true},
};

// A zone of its own, 5 h 37 min ahead of UTC: a clock read in UTC, or a
// wrong minute, shows. No zone database is needed for it.
constexpr char kZone[] = "<+0537>-5:37";
constexpr time_t kZoneOffset = 5 * 3600 + 37 * 60;

// A moment as the zone's wall clock shows it, in a strftime format.
std::string ZoneText(time_t utc, const char* format) {
  time_t shifted = utc + kZoneOffset;
  std::tm wall{};
  gmtime_r(&shifted, &wall);
  char text[32];
  std::strftime(text, sizeof text, format, &wall);
  return text;
}

TEST(SnapshotE2e, FirstPageHoldsTheHeaderAndEveryLineOfTheSnapshotAndNothingElse) {
  e2e::TempDir drive, work;
  drive.write("RUN.EXE", "MZ");
  e2e::Answers answers;
  answers.machineId = "Snapshot PC";
  e2e::Launch launch{"C=" + drive.path(), work.path(), {}};
  launch.timeZone = kZone;
  const time_t before = std::time(nullptr);
  e2e::AuditResult result = e2e::RunAudit(launch, answers);
  const time_t after = std::time(nullptr);
  ASSERT_TRUE(result.reachedEnd);
  EXPECT_EQ(result.exitStatus, 0);
  size_t pageEnd = result.listing.find('\f');
  ASSERT_NE(pageEnd, std::string::npos);
  std::string page = result.listing.substr(0, pageEnd);
  ASSERT_GE(page.size(), 2u);
  ASSERT_EQ(page.substr(page.size() - 2), "\r\n");  // whole lines only
  std::vector<std::string> lines;
  for (size_t start = 0, at; (at = page.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(page.substr(start, at - start));
  size_t next = 0;
  for (const Line& line : kFirstPage) {
    bool matches = next < lines.size() && std::regex_match(lines[next], std::regex(line.pattern));
    if (matches)
      ++next;
    else
      EXPECT_TRUE(line.optional) << "missing: " << line.pattern << "\n at line " << next << ": "
                                 << (next < lines.size() ? lines[next] : "(end)");
  }
  EXPECT_EQ(next, lines.size()) << "an unexpected line: " << lines[next < lines.size() ? next : 0];

  // The header's date and the snapshot's clock are the zone's, between the
  // test's readings before and after the run (so a run across midnight passes).
  ASSERT_GE(lines.size(), 7u);
  const std::string headerDate = lines[1].substr(1, 8);
  EXPECT_TRUE(headerDate == ZoneText(before, "%d/%m/%y") ||
              headerDate == ZoneText(after, "%d/%m/%y"))
      << headerDate << " is not " << ZoneText(before, "%d/%m/%y");
  std::tm taken{};
  ASSERT_EQ(
      std::sscanf(lines[6].c_str(), "\t\tSnapshot taken: %d:%d:%d %d/%d/%d", &taken.tm_hour,
                  &taken.tm_min, &taken.tm_sec, &taken.tm_mday, &taken.tm_mon, &taken.tm_year),
      6)
      << lines[6];
  taken.tm_mon -= 1;
  taken.tm_year += 100;
  const time_t snapshot = timegm(&taken) - kZoneOffset;
  // The time is read before the date: at midnight the date may be a day on.
  const bool inRun = (snapshot >= before && snapshot <= after) ||
                     (snapshot - 86400 >= before && snapshot - 86400 <= after);
  EXPECT_TRUE(inRun) << lines[6] << " is not between " << ZoneText(before, "%H:%M:%S %d/%m/%y")
                     << " and " << ZoneText(after, "%H:%M:%S %d/%m/%y");
}

}  // namespace
