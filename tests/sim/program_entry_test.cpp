/*
 * Checks what RecordProgramFile does with one program found on a disk: a line in the listing, the
 * run's counters, and the name on the screen in some display modes. The fixture starts a scan
 * first, because the listing must be open and its line count set. Lines may wait in a buffer
 * before they reach the disk, so the failure test flushes them itself. Page breaks depend on
 * listingReport.lineCount, which some tests set directly to reach the limit quickly.
 */
#include "scan/program_entry.h"

#include "dialogue/screen_entry.h"
#include "report/page_layout.h"
#include "sim_fixture.h"
#include "support/text_convert.h"

namespace {

// DOS date and time words of the texts the lines show.
constexpr uint16_t k9April91 = (11 << 9) | (4 << 5) | 9;    // " 9-04-91"
// A DOS time word holds the hour from bit 11 up and the minutes in bits 5 to 10.
constexpr uint16_t k5am = 5 << 11;                          // " 5:00a"
// A DOS date word holds the years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
// below: 10, 3 and 15 make 15 March 1990.
constexpr uint16_t k15March90 = (10 << 9) | (3 << 5) | 15;  // "15-03-90"
constexpr uint16_t k110am = (1 << 11) | (10 << 5);          // " 1:10a"
constexpr uint16_t k1Jan80 = (1 << 5) | 1;                  // " 1-01-80"
constexpr uint16_t kMidnight = 0;                           // "12:00a"

class ProgramEntry : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning();
  }
};

TEST_F(ProgramEntry, WritesTheProgramLineUnderTheHeadings) {
  RecordProgramFile("C:\\DOS\\", "COMMAND", "COM", 47845, k9April91, k5am, 0x20);
  EXPECT_EQ(Listing(), "COMMAND  COM    47845   9-04-91   5:00a  ---a     C:\\DOS\\\r\n");
  EXPECT_EQ(listingReport.lineCount, 11);
  EXPECT_EQ(runTotals.files, 1);
  EXPECT_EQ(runTotals.com, 1);
}

TEST_F(ProgramEntry, PadsShortFieldsAndLetsWideOnesPushTheLine) {
  RecordProgramFile("C:\\", "A", "EX", 5, k15March90, k110am, 0);
  RecordProgramFile("C:\\", "BIG", "EXE", 123456789, k15March90, k110am, 0);
  // Nine digits overrun the size column by one and ten digits by two. The rest of the line moves
  // right and no digit is lost. This size also needs more than 32 bits.
  RecordProgramFile("C:\\", "HUGE", "EXE", 5000000000ull, k15March90, k110am, 0);
  std::vector<std::string> lines = ListingLines();
  EXPECT_EQ(lines[0], "A        EX         5  15-03-90   1:10a  ----     C:\\");
  EXPECT_EQ(lines[1], "BIG      EXE 123456789  15-03-90   1:10a  ----     C:\\");
  EXPECT_EQ(lines[2], "HUGE     EXE 5000000000  15-03-90   1:10a  ----     C:\\");
}

TEST_F(ProgramEntry, AttributeLettersShowReadOnlyHiddenSystemArchive) {
  // Bit 0 is r, bit 1 h, bit 2 s and bit 5 a, so 22h gives "-h-a". The two top bits of C0h have no
  // letter and leave no trace.
  const std::pair<uint8_t, const char*> cases[] = {
      {0x00, "----"}, {0x01, "r---"}, {0x20, "---a"},
      {0x27, "rhsa"}, {0x22, "-h-a"}, {0xC0, "----"},
  };
  for (const auto& [attribute, letters] : cases) {
    char text[kAttributeTextSize];
    FormatAttributes(text, attribute);
    EXPECT_STREQ(text, letters) << int{attribute};
  }
}

TEST_F(ProgramEntry, CountsEachProgramTypeOnce) {
  const char* extensions[] = {"COM", "EXE", "BAT", "PIF", "ACC", "APP"};
  for (const char* extension : extensions)
    RecordProgramFile("C:\\", "X", extension, 1, k1Jan80, kMidnight, 0);
  AuditCounters expected{};
  expected.files = 6;
  expected.com = expected.exe = expected.bat = expected.pif = expected.acc = expected.app = 1;
  // Going through every counter also catches a program counted under a second type.
  for (auto field : kCounterFields) EXPECT_EQ(runTotals.*field, expected.*field);
}

TEST_F(ProgramEntry, StartsANewPageOnlyWhenMoreThanSixtyLinesAreCounted) {
  // 60 is not yet more than 60, so the first line still fits and makes 61. The second finds 61 and
  // opens a new page, whose 8 header lines and itself give 9.
  listingReport.lineCount = 60;
  listingReport.pageNumber = 1;
  RecordProgramFile("C:\\", "X", "COM", 1, k1Jan80, kMidnight, 0);
  EXPECT_EQ(listingReport.lineCount, 61);
  EXPECT_EQ(ListingLines().size(), 1u);
  RecordProgramFile("C:\\", "Y", "COM", 1, k1Jan80, kMidnight, 0);
  EXPECT_EQ(listingReport.lineCount, 9);
  std::vector<std::string> lines = ListingLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[1][0], '\f');
  EXPECT_EQ(lines[9], "Y        COM        1   1-01-80  12:00a  ----     C:\\");
}

TEST_F(ProgramEntry, APageWithHeadingsHoldsFiftyThreeLines) {
  StartPage(ColumnHeadings::kWith);
  // The header counts 8, so the 53rd program brings the count to 61 and the 54th starts the next
  // page.
  for (int i = 0; i < 54; ++i) RecordProgramFile("C:\\", "X", "COM", 1, k1Jan80, kMidnight, 0);
  std::vector<std::string> lines = ListingLines();
  // 8 header lines and 53 program lines, then the next page's header.
  ASSERT_EQ(lines.size(), 8u + 53 + 8 + 1);
  EXPECT_EQ(lines[8 + 53][0], '\f');
  EXPECT_EQ(listingReport.lineCount, 9);
}

TEST_F(ProgramEntry, ShowsTheFullNameOnlyInModesAAndP) {
  for (char mode : {'A', 'P', 'D', 'N'}) {
    // Moves the last name off the row read below, or a mode that shows nothing would seem to show
    // the name of the mode before.
    WindowLine("");
    runOptions.displayMode[0] = mode;
    RecordProgramFile("C:\\DOS\\", "FORMAT", "COM", 1, k1Jan80, kMidnight, 0);
    bool shown = sim::Row(22).substr(2, 18) == "C:\\DOS\\FORMAT.COM ";
    EXPECT_EQ(shown, mode == 'A' || mode == 'P') << mode;
  }
  std::vector<std::string> lines = ListingLines();
  EXPECT_EQ(lines.size(), 4u);
  // The mode governs the screen alone, and the listing gets the same line in all four.
  for (const auto& line : lines) EXPECT_EQ(line, lines[0]);
}

// A write that fails anywhere in the line ends the program with the fatal
// error report, and the listing is cut back to the end of the line before,
// however much of the failing line got written (a write that stops short
// without an error included).
TEST_F(ProgramEntry, AFailedWriteEndsTheProgramAtTheLineBefore) {
  const std::string before = "FORMAT   COM    22923   9-04-91   5:00a  ---a     C:\\DOS\\\r\n";
  const std::string fixed = "COMMAND  COM    47845   9-04-91   5:00a  ---a  ";
  const std::string location = "   C:\\DOS\\";
  struct Case {
    size_t into;  // bytes of the failing line that are taken
    int error;
    const char* errorLines;
  };
  // The write stops inside the fixed columns, then exactly at their end, then between the CR and
  // the LF that end the line. The last case is the short write without an error, which is reported
  // as error 0.
  const Case cases[] = {
      {10, kDosErrDiskFull, "   Error no : 39\n   Error msg: errnum = 39\n"},
      {fixed.size(), kDosErrDiskFull, "   Error no : 39\n   Error msg: errnum = 39\n"},
      {fixed.size() + location.size() + 1, -1, "   Error no : 0\n   Error msg: no error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.into);
    ResetPcAndRun();
    sim::StandardDrives();
    StartScanning();
    RecordProgramFile("C:\\DOS\\", "FORMAT", "COM", 22923, k9April91, k5am, 0x20);
    // Puts the first line on disk, so that the fault position below counts from the start of the
    // failing line.
    FlushListingAndCsv();
    sim::pc.writeFault = {sim::pc.bytesWritten + static_cast<long>(c.into), c.error};
    int status = -1;
    try {
      RecordProgramFile("C:\\DOS\\", "COMMAND", "COM", 47845, k9April91, k5am, 0x20);
      // The record call may only have put the line in the buffer, in which case the fault strikes
      // here. Both calls therefore belong inside the try.
      FlushListingAndCsv();  // as the next page or the close does
    } catch (const sim::ProgramExit& exit) {
      status = exit.status;
    }
    // status began at -1, so a program that never ended would show up here.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(Listing(), before);
    EXPECT_NE(sim::pc.console.find(c.errorLines), std::string::npos) << sim::pc.console;
    // The program whose line was lost is counted all the same.
    EXPECT_EQ(runTotals.files, 2);
  }
}

}  // namespace
