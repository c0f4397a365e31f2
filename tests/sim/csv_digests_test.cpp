// The digest stage of the CSV rows (--hash, --known) on the simulated PC:
// the columns the header names, the digests of a file read whole (the
// published test vectors of "abc"), a ZIP member's stored CRC-32 and none
// for ARC, files that cannot be read whole named and left without digests,
// the products of the known-software table with their cells guarded (a
// control character is made a blank by the source already), a
// source that fails its lookups named once, the refusals at start-up and a
// CSV of other columns refused to --append.
#include "report/csv_digests.h"

#include "archive/archive_readers.h"
#include "archive_bytes.h"
#include "control/run_steps.h"
#include "report/csv_listing.h"
#include "report/csv_text.h"
#include "scan/program_entry.h"
#include "sim_fixture.h"

namespace {

constexpr uint16_t kDate = (11 << 9) | (4 << 5) | 9;  // 9 April 1991
constexpr char kRowStart[] = "Lab,2026-12-25T02:15:00+01:00,C:,C:\\,";
constexpr char kStamp[] = "1991-04-09,00:00:00,---a,,";
// "abc": CRC-32 (ISO-HDLC check tables), MD5 (RFC 1321), SHA-1 and SHA-256
// (FIPS 180 examples).
constexpr char kAbcDigests[] =
    "352441c2,900150983cd24fb0d6963f7d28e17f72,a9993e364706816aba3e25717850c26c9cd0d89d,"
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

class CsvDigests : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning('N');
    runOptions.explodeArchives[0] = 'Y';
    std::snprintf(runOptions.machineId, sizeof runOptions.machineId, "Lab");
    NoteCsvRunStart({2026, 12, 25, 2, 15, 0, 3600});
    sim::pc.hostRoots[2] = "/c";
  }
  static void OpenCsv(CsvExtras extras) {
    ASSERT_GE(OpenCsvListing("C:\\LIST.CSV", "wb", extras), 0);
    ASSERT_TRUE(WriteCsvHeader());
  }
  static std::string Csv() {
    CloseCsvListing();
    return sim::ReadFile("C:\\LIST.CSV");
  }
  sim::Node& Root() { return sim::pc.drives[2].root; }
  static void Program(const char* name, const char* extension, uint64_t size) {
    RecordProgramFile("C:\\", name, extension, size, kDate, 0, 0x20);
  }
  static std::string Header(CsvExtras extras) { return std::string(CsvHeaderOf(extras)); }
};

TEST_F(CsvDigests, ProgramRowsGetTheDigestsOfTheirContent) {
  Root().AddFile("ABC.COM", "abc");
  Root().AddFile("EMPTY.EXE", "");
  OpenCsv(CsvExtras::kDigests);
  Program("ABC", "COM", 3);
  Program("EMPTY", "EXE", 0);
  EXPECT_EQ(Header(CsvExtras::kDigests),
            "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
            "host_path,crc32,md5,sha1,sha256\r\n");
  EXPECT_EQ(Csv(), Header(CsvExtras::kDigests) + kRowStart + "ABC,COM,3," + kStamp + "/c/ABC.COM," +
                       kAbcDigests + "\r\n" + kRowStart + "EMPTY,EXE,0," + kStamp +
                       "/c/EMPTY.EXE,00000000,d41d8cd98f00b204e9800998ecf8427e,"
                       "da39a3ee5e6b4b0d3255bfef95601890afd80709,"
                       "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\r\n");
  EXPECT_EQ(sim::pc.errorStream, "");
  EXPECT_EQ(sim::pc.openFiles, 1);  // the listing's; every program file was closed
}

// A ZIP member's row gets the CRC-32 its header stores; ARC stores a
// CRC-16, which is none.
TEST_F(CsvDigests, MembersGetTheCrc32TheirHeaderStores) {
  using namespace archive_bytes;
  Root().AddFile("T.ZIP", ZipMember("SUB/SETUP.EXE", 5) + ZipCentralDirectory());
  Root().AddFile("E.ARC", ArcMember("EDIT.COM", 9, 17) + ArcEnd());
  OpenCsv(CsvExtras::kDigests);
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\", "T", "ZIP");
  ListArchiveMembers(*ArchiveFormatOf("ARC"), "C:\\", "E", "ARC");
  EXPECT_EQ(Csv(),
            Header(CsvExtras::kDigests) + kRowStart +
                "SUB/SETUP,EXE,5,1990-03-15,01:10:00,????,C:\\T.ZIP,/c/T.ZIP,12345678,,,\r\n" +
                kRowStart + "EDIT,COM,17,1990-03-15,01:10:00,????,C:\\E.ARC,/c/E.ARC,,,,\r\n");
}

// A file that reads short, reads past its entry's size or fails part-way is
// named as a part that could not be read and gets no digests.
TEST_F(CsvDigests, AFileThatCannotBeReadWholeIsNamedAndGetsNoDigests) {
  Root().AddFile("SHORT.COM", "abc").sizeOverride = 10;
  Root().AddFile("GREW.COM", "abcdef");
  Root().AddFile("BAD.EXE", std::string(100000, 'b')).readFaultAt = 70000;
  Root().AddFile("ABC.COM", "abc");
  OpenCsv(CsvExtras::kDigests);
  Program("SHORT", "COM", 10);
  Program("GREW", "COM", 3);
  Program("BAD", "EXE", 100000);
  Program("ABC", "COM", 3);
  EXPECT_EQ(Csv(), Header(CsvExtras::kDigests) + kRowStart + "SHORT,COM,10," + kStamp +
                       "/c/SHORT.COM,,,,\r\n" + kRowStart + "GREW,COM,3," + kStamp +
                       "/c/GREW.COM,,,,\r\n" + kRowStart + "BAD,EXE,100000," + kStamp +
                       "/c/BAD.EXE,,,,\r\n" + kRowStart + "ABC,COM,3," + kStamp + "/c/ABC.COM," +
                       kAbcDigests + "\r\n");
  EXPECT_EQ(sim::pc.errorStream,
            "talvikon: C:\\SHORT.COM (/c/SHORT.COM): 3 bytes read where its entry gives 10\n"
            "talvikon: C:\\GREW.COM (/c/GREW.COM): 6 bytes read where its entry gives 3\n"
            "talvikon: C:\\BAD.EXE (/c/BAD.EXE): Input/output error\n");
  EXPECT_EQ(AuditStatus(), 1);
  EXPECT_EQ(sim::pc.openFiles, 1);
}

// Without the digest columns nothing is read but the directories.
TEST_F(CsvDigests, WithoutTheColumnsNoFileIsOpened) {
  Root().AddFile("ABC.COM", "abc");
  OpenCsv(CsvExtras::kNone);
  size_t opened = sim::pc.opened.size();
  Program("ABC", "COM", 3);
  EXPECT_EQ(sim::pc.opened.size(), opened);
  EXPECT_EQ(Csv(), std::string(kCsvHeader) + kRowStart + "ABC,COM,3," + kStamp + "/c/ABC.COM\r\n");
}

TEST_F(CsvDigests, ProductsComeFromTheSourceWithTheirCellsGuarded) {
  using namespace archive_bytes;
  sim::pc.knownEntries = {
      {"ABC.COM", 3, "", "", "a9993e364706816aba3e25717850c26c9cd0d89d", "=Calc, \"pro\"", "1.0",
       "Maker\tInc"},
      {"SETUP.EXE", 5, "12345678", "", "", "WordPerfect", "5.1", "WordPerfect Corp."},
  };
  runRequest.csvExtras = CsvExtras::kProducts;
  std::snprintf(runRequest.knownSource, sizeof runRequest.knownSource, "masters.csv");
  std::snprintf(runRequest.csvName, sizeof runRequest.csvName, "audits/out.csv");
  StartCsvDigests(runRequest);
  EXPECT_EQ(sim::pc.knownOpened, "masters.csv");
  EXPECT_EQ(sim::pc.knownIndexDirectory, "audits");
  Root().AddFile("ABC.COM", "abc");
  Root().AddFile("OTHER.COM", "abd");
  Root().AddFile("T.ZIP", ZipMember("SUB/SETUP.EXE", 5) + ZipCentralDirectory());
  OpenCsv(CsvExtras::kProducts);
  Program("ABC", "COM", 3);
  Program("OTHER", "COM", 3);
  ListArchiveMembers(*ArchiveFormatOf("ZIP"), "C:\\", "T", "ZIP");
  EXPECT_EQ(Csv(),
            Header(CsvExtras::kProducts) + kRowStart + "ABC,COM,3," + kStamp + "/c/ABC.COM," +
                kAbcDigests + ",\"'=Calc, \"\"pro\"\"\",1.0,Maker Inc,sha1\r\n" + kRowStart +
                "OTHER,COM,3," + kStamp +
                "/c/OTHER.COM,ab40d461,4911e516e5aa21d327512e0c8b197616,"  // from the tools
                "cb4cc28df0fdbe0ecf9d9662e294b118092a5735,"
                "a52d159f262b2c6ddb724a61840befc36eb30c88877a4030b65cbe86298449c9,,,,\r\n" +
                kRowStart +
                "SUB/SETUP,EXE,5,1990-03-15,01:10:00,????,C:\\T.ZIP,/c/T.ZIP,12345678,,,,"
                "WordPerfect,5.1,WordPerfect Corp.,crc32+size+name\r\n");
}

// A lookup that fails is named once, the run ends with status 1, and the
// rows keep empty product cells.
TEST_F(CsvDigests, ASourceThatFailsItsLookupsIsNamedOnce) {
  sim::pc.knownEntries = {
      {"ABC.COM", 3, "", "", "a9993e364706816aba3e25717850c26c9cd0d89d", "Calc", "1.0", "Maker"}};
  runRequest.csvExtras = CsvExtras::kProducts;
  std::snprintf(runRequest.knownSource, sizeof runRequest.knownSource, "rds.db");
  std::snprintf(runRequest.csvName, sizeof runRequest.csvName, "out.csv");
  StartCsvDigests(runRequest);
  EXPECT_EQ(sim::pc.knownIndexDirectory, ".");
  sim::pc.knownLookupError = "disk I/O error";
  Root().AddFile("ABC.COM", "abc");
  OpenCsv(CsvExtras::kProducts);
  Program("ABC", "COM", 3);
  Program("ABC", "COM", 3);
  const std::string row =
      kRowStart + std::string("ABC,COM,3,") + kStamp + "/c/ABC.COM," + kAbcDigests + ",,,,\r\n";
  EXPECT_EQ(Csv(), Header(CsvExtras::kProducts) + row + row);
  EXPECT_EQ(sim::pc.errorStream, "talvikon: rds.db: disk I/O error; its rows have no product\n");
  EXPECT_EQ(AuditStatus(), 1);
}

// A source refused at start-up ends the program before anything is opened:
// status 2 for a name that is no usable source, 1 for one unreadable.
TEST_F(CsvDigests, ARefusedSourceEndsTheProgram) {
  struct Case {
    const char* csv;
    bool unreadable;
    int status;
    const char* indexDirectory;
  } cases[] = {
      {"/a.csv", false, 2, "/"},
      {"a.csv", false, 2, "."},
      {"out/x/a.csv", true, 1, "out/x"},
  };
  for (const Case& c : cases) {
    sim::pc.errorStream.clear();
    sim::pc.knownRefusal = "rds.db: not an RDS version 3 database: no table\x1b MFG";
    sim::pc.knownRefusalUnreadable = c.unreadable;
    runRequest.csvExtras = CsvExtras::kProducts;
    std::snprintf(runRequest.knownSource, sizeof runRequest.knownSource, "rds.db");
    std::snprintf(runRequest.csvName, sizeof runRequest.csvName, "%s", c.csv);
    int status = -1;
    try {
      StartCsvDigests(runRequest);
    } catch (const sim::ProgramExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(sim::pc.knownIndexDirectory, c.indexDirectory);
    EXPECT_EQ(sim::pc.errorStream,
              "talvikon: rds.db: not an RDS version 3 database: no table? MFG\n");
  }
}

// Rows are added only under the header of their own columns.
TEST_F(CsvDigests, AppendingToACsvOfOtherColumnsIsRefused) {
  struct Case {
    std::string held;
    CsvExtras extras;
    bool fits;
  } cases[] = {
      {"", CsvExtras::kDigests, true},
      {std::string(kCsvHeader) + "Lab,row\r\n", CsvExtras::kNone, true},
      {std::string(kCsvHeader) + "Lab,row\r\n", CsvExtras::kDigests, false},
      {Header(CsvExtras::kDigests) + "Lab,row\r\n", CsvExtras::kDigests, true},
      {Header(CsvExtras::kDigests), CsvExtras::kNone, false},
      {Header(CsvExtras::kDigests), CsvExtras::kProducts, false},
      {Header(CsvExtras::kProducts), CsvExtras::kProducts, true},
      {"machine,drive\r\n", CsvExtras::kNone, false},
  };
  for (const Case& c : cases) {
    Root().children.clear();
    Root().AddFile("OLD.CSV", c.held);
    EXPECT_EQ(CsvColumnsFit("C:\\OLD.CSV", c.extras), c.fits) << c.held;
  }
  sim::pc.errorStream.clear();
  runRequest.existing = ExistingFile::kAppend;
  runRequest.csvExtras = CsvExtras::kProducts;
  std::snprintf(runRequest.csvName, sizeof runRequest.csvName, "C:\\OLD.CSV");
  int status = -1;
  try {
    CheckCsvColumns(runRequest);
  } catch (const sim::ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(sim::pc.errorStream,
            "talvikon: 'C:\\OLD.CSV' has other columns than this run writes (see --hash and "
            "--known); nothing was written\n");
  EXPECT_EQ(sim::ReadFile("C:\\OLD.CSV"), "machine,drive\r\n");
}

// A product's text is UTF-8 as it stands: quoted and guarded as a name,
// anything that would break the file's rules shown as '?'.
TEST(CsvProductText, StandsAsItIsUnlessItWouldBreakTheFile) {
  const struct {
    const char* text;
    const char* cell;
  } cases[] = {
      {"WordPerfect", "WordPerfect"},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},  // UTF-8 kept
      {"=SUM(A1)", "'=SUM(A1)"},
      {"-1, \"two\"", "\"'-1, \"\"two\"\"\""},
      {"a\x01"
       "b\x7F",
       "a?b?"},
      {"\xC2\x85x", "?x"},  // a C1 control character
      {"\xFF\xC3", "??"},   // no UTF-8
      {"", ""},
  };
  for (const auto& c : cases) {
    char text[64];
    CsvRowText row{text, sizeof text};
    AddCsvCell(&row, CsvCell::kText, c.text);
    EXPECT_EQ(std::string(text, row.length), c.cell) << c.text;
  }
}

}  // namespace
