// The CSV companion: a header row, one row per ProgramLine and MemberLine in
// listing order with who and when first and then the listing's fields, RFC
// 4180 quoting, CP437 text in UTF-8, the host path, no second header when
// appending, and a failed write ending in the fatal error report.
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
    std::snprintf(runOptions.machineId, sizeof runOptions.machineId, "Lab PC 3");
    NoteCsvRunStart({2026, 12, 25, 2, 15, 0, 3600});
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
constexpr char kWhoAndWhen[] = "Lab PC 3,2026-12-25T02:15:00+01:00,";

TEST_F(CsvListing, RowsCarryTheFieldsOfTheListingLines) {
  sim::Node& dos = sim::pc.drives[2].root.AddDirectory("DOS");
  dos.AddFile("COMMAND.COM");
  OpenCsv();
  RecordProgramFile("C:\\DOS\\", "COMMAND", "COM", 47845, kDate, kTime, 0x21);
  RecordProgramFile("C:\\DOS\\", "GONE", "EXE", 7, kDate, kTime, 0x20);  // no such file now
  CloseCsvListing();
  EXPECT_EQ(ListingLines()[0], "COMMAND  COM    47845   9-04-91   5:07a  r--a     C:\\DOS\\");
  EXPECT_EQ(Csv(),
            "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
            "host_path\r\n"
            "Lab PC 3,2026-12-25T02:15:00+01:00,"
            "C:,C:\\DOS\\,COMMAND,COM,47845,1991-04-09,05:07:42,r--a,,/srv/pc/c/DOS/COMMAND.COM\r\n"
            "Lab PC 3,2026-12-25T02:15:00+01:00,"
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
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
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
    expected += kWhoAndWhen + rows[i].csv;
  }
  EXPECT_EQ(csv, expected);
}

TEST_F(CsvListing, AppendingToRowsAddsNoSecondHeader) {
  sim::pc.drives[2].root.AddFile("LIST.CSV", std::string(kCsvHeader) + "C:,old row\r\n");
  OpenCsv("ab");
  RecordProgramFile("C:\\", "X", "COM", 1, kDate, kTime, 0);
  CloseCsvListing();
  EXPECT_EQ(Csv(), std::string(kCsvHeader) + "C:,old row\r\n" + kWhoAndWhen +
                       "C:,C:\\,X,COM,1,1991-04-09,05:07:42,----,,\r\n");
}

// The machine is quoted like any field; the start is local time with the
// zone's offset, east positive, in hours and minutes.
TEST_F(CsvListing, RowsBeginWithTheMachineAndTheRunsStartWithItsZone) {
  struct Case {
    const char* machine;
    HostMoment start;
    std::string whoAndWhen;  // the row's first two fields
  };
  const Case cases[] = {
      {"Lab PC 3", {2026, 12, 25, 2, 15, 0, 3600}, "Lab PC 3,2026-12-25T02:15:00+01:00"},
      {"Front desk", {1999, 1, 2, 23, 59, 59, 0}, "Front desk,1999-01-02T23:59:59+00:00"},
      {"Lab, \"3\"",
       {2026, 7, 4, 9, 5, 3, -4 * 3600},
       "\"Lab, \"\"3\"\"\",2026-07-04T09:05:03-04:00"},
      {"Mumbai", {2026, 3, 1, 0, 0, 0, 19800}, "Mumbai,2026-03-01T00:00:00+05:30"},
      {"St John's", {2026, 3, 1, 12, 0, 0, -12600}, "St John's,2026-03-01T12:00:00-03:30"},
      {"Lord Howe", {2026, 1, 1, 1, 2, 3, 39600}, "Lord Howe,2026-01-01T01:02:03+11:00"},
  };
  for (const Case& c : cases) {
    std::snprintf(runOptions.machineId, sizeof runOptions.machineId, "%s", c.machine);
    NoteCsvRunStart(c.start);
    ASSERT_GE(OpenCsvListing("C:\\LIST.CSV", "wb"), 0);
    ASSERT_TRUE(WriteCsvHeader());
    RecordProgramFile("C:\\", "X", "COM", 1, kDate, kTime, 0);
    CloseCsvListing();
    EXPECT_EQ(Csv(), std::string(kCsvHeader) + c.whoAndWhen +
                         ",C:,C:\\,X,COM,1,1991-04-09,05:07:42,----,,\r\n")
        << c.machine;
  }
}

// The row that fails is cut off whole: a later run appending to the file
// starts on a row of its own.
TEST_F(CsvListing, AFailedRowWriteEndsInTheFatalErrorReport) {
  OpenCsv();
  sim::pc.writeFault.failAfterBytes = sim::pc.bytesWritten + 80;  // the listing line fits
  EXPECT_THROW(
      try {
        RecordProgramFile("C:\\", "X", "COM", 1, kDate, kTime, 0);
        // As a wait for the operator does: the listing's line, then the row.
        FlushListingAndCsv();
      } catch (const sim::ProgramExit& exit) {
        EXPECT_EQ(exit.status, 1);
        throw;
      },
      sim::ProgramExit);
  EXPECT_NE(sim::pc.console.find("   Error no : 39\n"), std::string::npos);
  EXPECT_EQ(ListingLines().size(), 1u);
  EXPECT_EQ(Csv(), kCsvHeader);
}

// A cell taken from a name that a spreadsheet would evaluate (=, +, -, @)
// begins with a quote; the program's own fields ("----") never do.
TEST_F(CsvListing, NameCellsASpreadsheetWouldEvaluateBeginWithAQuote) {
  using namespace archive_bytes;
  std::string zip = ZipMember("=1+1.EXE", 3) + ZipMember("=HYPERLINK(\"http://x\",\"y\").EXE", 4) +
                    ZipMember("+A.COM", 5) + ZipMember("@A.PIF", 6) + ZipCentralDirectory();
  sim::Node& util = sim::pc.drives[2].root.AddDirectory("UTIL");
  util.AddFile("TOOLS.ZIP", zip);
  util.AddFile("-X.BAT");
  sim::pc.hostRoots[2] = "=srv";
  OpenCsv();
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\UTIL\\", "TOOLS", "ZIP");
  RecordProgramFile("C:\\UTIL\\", "-X", "BAT", 7, kDate, kTime, 0);
  CloseCsvListing();
  const std::string member =
      ",1990-03-15,01:10:00,????,C:\\UTIL\\TOOLS.ZIP,'=srv/UTIL/TOOLS.ZIP\r\n";
  const std::string row = std::string(kWhoAndWhen) + "C:,C:\\UTIL\\,";
  EXPECT_EQ(Csv(), std::string(kCsvHeader) + row + "'=1+1,EXE,3" + member + row +
                       "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",EXE,4" + member + row +
                       "'+A,COM,5" + member + row + "'@A,PIF,6" + member + row +
                       "'-X,BAT,7,1991-04-09,05:07:42,----,,'=srv/UTIL/-X.BAT\r\n");
  EXPECT_EQ(ListingLines()[0],
            "=1+1     EXE        3  15-03-90   1:10a  ????  >  C:\\UTIL\\TOOLS.ZIP");
}

// host_path keeps the host's bytes where they are UTF-8 and no control
// character; every other byte is \xHH and a backslash \\, so the CSV file
// is UTF-8 throughout and the path can be told back byte for byte.
TEST_F(CsvListing, HostPathsAreUtf8WithEveryOtherByteEscaped) {
  struct Case {
    std::string root;  // the host directory of C:
    std::string cell;  // the row's host_path cell for C:\X.COM
  };
  const Case cases[] = {
      {"/srv/caf\xC3\xA9", "/srv/caf\xC3\xA9/X.COM"},
      {"/srv/\xF0\x9F\x98\x80", "/srv/\xF0\x9F\x98\x80/X.COM"},
      {"/srv/\x1B[31m", "/srv/\\x1B[31m/X.COM"},
      {"/srv/\x07\x7F", "/srv/\\x07\\x7F/X.COM"},
      {"/srv/\x9B", "/srv/\\x9B/X.COM"},
      {"/srv/\xC2\x9B", "/srv/\\xC2\\x9B/X.COM"},  // CSI, a control character in UTF-8
      {"/srv/\xFF\xFE", "/srv/\\xFF\\xFE/X.COM"},
      {"/srv/\xE0\x80\x80", "/srv/\\xE0\\x80\\x80/X.COM"},           // overlong
      {"/srv/\xED\xA0\x80", "/srv/\\xED\\xA0\\x80/X.COM"},           // a surrogate
      {"/srv/\xF4\x90\x80\x80", "/srv/\\xF4\\x90\\x80\\x80/X.COM"},  // past U+10FFFF
      {"/srv/\xC3", "/srv/\\xC3/X.COM"},                             // cut short
      {"/srv/a\\b", "/srv/a\\\\b/X.COM"},
      {"/srv/a\\x41", "/srv/a\\\\x41/X.COM"},
      {"/srv/new\nline\r", "/srv/new\\x0Aline\\x0D/X.COM"},
      {"/srv/a,\"b\"", "\"/srv/a,\"\"b\"\"/X.COM\""},
      {"-srv", "'-srv/X.COM"},
  };
  sim::pc.drives[2].root.AddFile("X.COM");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.root);
    sim::pc.hostRoots[2] = c.root;
    OpenCsv();
    RecordProgramFile("C:\\", "X", "COM", 1, kDate, kTime, 0x20);
    CloseCsvListing();
    EXPECT_EQ(Csv(), std::string(kCsvHeader) + kWhoAndWhen +
                         "C:,C:\\,X,COM,1,1991-04-09,05:07:42,---a,," + c.cell + "\r\n");
  }
}

// Each archive's member rows name that archive's host file, though the
// last archive's members came just before.
TEST_F(CsvListing, EachArchivesMembersCarryItsOwnHostPath) {
  using namespace archive_bytes;
  sim::Node& root = sim::pc.drives[2].root;
  root.AddDirectory("ONE").AddFile("TOOLS.ZIP", ToolsZip());
  root.AddDirectory("TWO").AddFile("TOOLS.ZIP", ToolsZip());
  OpenCsv();
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\ONE\\", "TOOLS", "ZIP");
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\TWO\\", "TOOLS", "ZIP");
  sim::pc.hostRoots[2] = "/srv/other";  // the same path on another disk
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\TWO\\", "TOOLS", "ZIP");
  CloseCsvListing();
  std::vector<std::string> hosts;
  std::string csv = Csv();
  for (size_t at = 0, end; (end = csv.find("\r\n", at)) != std::string::npos; at = end + 2)
    hosts.push_back(csv.substr(at, end - at).substr(csv.rfind(',', end) - at + 1));
  EXPECT_EQ(hosts, (std::vector<std::string>{"host_path", "/srv/pc/c/ONE/TOOLS.ZIP",
                                             "/srv/pc/c/ONE/TOOLS.ZIP", "/srv/pc/c/TWO/TOOLS.ZIP",
                                             "/srv/pc/c/TWO/TOOLS.ZIP", "/srv/other/TWO/TOOLS.ZIP",
                                             "/srv/other/TWO/TOOLS.ZIP"}));
}

}  // namespace
