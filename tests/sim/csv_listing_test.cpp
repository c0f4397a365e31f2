// The CSV companion: a header row, one row per ProgramLine and MemberLine in
// listing order with the listing's fields, RFC 4180 quoting, CP437 text in
// UTF-8, the host path, no second header when appending, and a failed write
// ending in the fatal error report.
#include "report/csv_listing.h"

#include "archive/archive_readers.h"
#include "archive_bytes.h"
#include "scan/program_entry.h"
#include "sim_fixture.h"

namespace {

class CsvListing : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning('N');
    runOptions.explodeArchives[0] = 'Y';
    sim::pc.hostRoots[2] = "/srv/pc/c";
  }
  static std::string Csv() { return sim::ReadFile("C:\\LIST.CSV"); }
  // Opens C:\LIST.CSV as the run does: the file, then its header.
  static void OpenCsv(const char* mode = "wb") {
    ASSERT_GE(OpenCsvListing("C:\\LIST.CSV", mode), 0);
    ASSERT_TRUE(WriteCsvHeader());
  }
};

constexpr uint16_t kDate = (11 << 9) | (4 << 5) | 9;   // 9 April 1991
constexpr uint16_t kTime = (5 << 11) | (7 << 5) | 21;  // 05:07:42

TEST_F(CsvListing, RowsCarryTheFieldsOfTheListingLines) {
  sim::Node& dos = sim::pc.drives[2].root.AddDirectory("DOS");
  dos.AddFile("COMMAND.COM");
  OpenCsv();
  WriteProgramLine("C:\\DOS\\", "COMMAND", "COM", 47845, kDate, kTime, 0x21);
  WriteProgramLine("C:\\DOS\\", "GONE", "EXE", 7, kDate, kTime, 0x20);  // no such file now
  CloseCsvListing();
  EXPECT_EQ(ListingLines()[0], "COMMAND  COM    47845   9-04-91   5:07a  r--a     C:\\DOS\\");
  EXPECT_EQ(Csv(),
            "drive,directory,name,extension,size,date,time,attributes,archive,host_path\r\n"
            "C:,C:\\DOS\\,COMMAND,COM,47845,1991-04-09,05:07:42,r--a,,/srv/pc/c/DOS/COMMAND.COM\r\n"
            "C:,C:\\DOS\\,GONE,EXE,7,1991-04-09,05:07:42,---a,,\r\n");
}

// Member names hold what archives store: commas, quotes, CP437 letters and
// control bytes, which the listing shows as '?'.
TEST_F(CsvListing, MemberRowsQuoteAndConvertLikeTheListingShowsThem) {
  using namespace archive_bytes;
  std::string zip = ZipMember("A,B.EXE", 3) + ZipMember("SAY\"HI\".COM", 4) +
                    ZipMember("\x82T\x82.BAT", 5) + ZipMember("TAB\tX.PIF", 6) +
                    ZipMember("README.TXT", 7) + ZipCentralDirectory();
  sim::pc.drives[2].root.AddDirectory("UTIL").AddFile("TOOLS.ZIP", zip);
  OpenCsv();
  ListZipMembers("C:\\UTIL\\", "TOOLS", "ZIP");
  CloseCsvListing();
  const std::string tail =
      ",1990-03-15,01:10:00,????,C:\\UTIL\\TOOLS.ZIP,/srv/pc/c/UTIL/TOOLS.ZIP\r\n";
  struct Row {
    std::string listing;  // the MemberLine
    std::string csv;      // its row
  };
  const Row rows[] = {
      {"A,B      EXE        3  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
       "C:,C:\\UTIL\\,\"A,B\",EXE,3" + tail},
      {"SAY\"HI\"  COM        4  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
       "C:,C:\\UTIL\\,\"SAY\"\"HI\"\"\",COM,4" + tail},
      {"\x82T\x82      BAT        5  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
       "C:,C:\\UTIL\\,\xC3\xA9T\xC3\xA9,BAT,5" + tail},
      {"TAB?X    PIF        6  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP",
       "C:,C:\\UTIL\\,TAB?X,PIF,6" + tail},
  };
  std::vector<std::string> lines = ListingLines();
  std::string csv = Csv();
  std::string expected = kCsvHeader;
  ASSERT_EQ(lines.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_EQ(lines[i], rows[i].listing);
    expected += rows[i].csv;
  }
  EXPECT_EQ(csv, expected);
}

TEST_F(CsvListing, AppendingToRowsAddsNoSecondHeader) {
  sim::pc.drives[2].root.AddFile("LIST.CSV", std::string(kCsvHeader) + "C:,old row\r\n");
  OpenCsv("ab");
  WriteProgramLine("C:\\", "X", "COM", 1, kDate, kTime, 0);
  CloseCsvListing();
  EXPECT_EQ(Csv(), std::string(kCsvHeader) + "C:,old row\r\n" +
                       "C:,C:\\,X,COM,1,1991-04-09,05:07:42,----,,\r\n");
}

// The row that fails is cut off whole: a later run appending to the file
// starts on a row of its own.
TEST_F(CsvListing, AFailedRowWriteEndsInTheFatalErrorReport) {
  OpenCsv();
  sim::pc.writeFault.failAfterBytes = sim::pc.bytesWritten + 80;  // the listing line fits
  EXPECT_THROW(
      try {
        WriteProgramLine("C:\\", "X", "COM", 1, kDate, kTime, 0);
      } catch (const sim::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 1);
        throw;
      },
      sim::ProgramExit);
  EXPECT_NE(sim::pc.console.find("   Error no : 39\n"), std::string::npos);
  EXPECT_EQ(ListingLines().size(), 1u);
  EXPECT_EQ(Csv(), kCsvHeader);
}

}  // namespace
