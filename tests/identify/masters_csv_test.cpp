// An earlier audit's CSV made with --hash as the source: the product is
// the row's machine; programs by SHA-1, members and rows without one by
// CRC-32, size and name; CSV files that cannot serve are refused.
#include "identify/masters_csv.h"

#include "rds_fixture.h"

namespace {

constexpr char kHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path,crc32,md5,sha1,sha256\r\n";

class MastersCsvTest : public RdsTest {
 protected:
  std::string ProgramRow(const std::string& machine, const FixtureFile& file,
                         const std::string& directory = "A:\\") const {
    size_t dot = file.name.find('.');
    return machine + ",2026-01-05T10:00:00+01:00,A:," + directory + "," + file.name.substr(0, dot) +
           "," + file.name.substr(dot + 1) + "," + std::to_string(file.bytes.size()) +
           ",1991-11-05,12:00:00,---a,,masters/d1.img::\\" + file.name + "," + file.crc32 + "," +
           file.md5 + "," + file.sha1 + "," + file.sha256 + "\r\n";
  }
  std::string MemberRow(const std::string& machine, const FixtureFile& file) const {
    size_t dot = file.name.find('.');
    return machine + ",2026-01-05T10:00:00+01:00,A:,A:\\," + file.name.substr(0, dot) + "," +
           file.name.substr(dot + 1) + "," + std::to_string(file.bytes.size()) +
           ",1991-11-05,12:00:00,????,A:\\INSTALL.ZIP,masters/d1.img::\\INSTALL.ZIP," + file.crc32 +
           ",,,\r\n";
  }
  std::unique_ptr<KnownSource> Open(const std::string& name, std::string* error) {
    return OpenKnownSource(Path(name), OpenOptions{dir, {}}, error);
  }
};

TEST_F(MastersCsvTest, ProgramsAndMembersAreMatchedToTheMasters) {
  // Two master sets joined (as examples/audit-many.sh joins them): WP.EXE is
  // in both, and the first row names it. A directory with a comma and a line
  // break is quoted over two lines.
  Write("masters.csv", std::string(kHeader) + ProgramRow("WordPerfect 5.1", wp) +
                           MemberRow("WordPerfect 5.1", setup) +
                           ProgramRow("\"'=Suite, \"\"Pro\"\"\"", edit, "\"A:\\A,B\r\nC\\\"") +
                           ProgramRow("MS-DOS 5.0", wp) + "\r\n");
  std::string error;
  std::unique_ptr<KnownSource> source = Open("masters.csv", &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_STREQ(source->Kind(), "TALVIKON CSV");
  struct Case {
    const char* what;
    FileFacts facts;
    std::string expected;
  } cases[] = {
      {"program by SHA-1", FactsOf(wp), "WordPerfect 5.1 |  |  | sha1"},
      {"member of a master's archive, in an archive", MemberFactsOf(setup),
       "WordPerfect 5.1 |  |  | crc32+size+name"},
      // Installed from the master's archive: its row has only the CRC-32.
      {"program that was a master's member", FactsOf(setup),
       "WordPerfect 5.1 |  |  | crc32+size+name"},
      {"member named in lower case",
       {"setup.exe", setup.bytes.size(), setup.crc32, "", ""},
       "WordPerfect 5.1 |  |  | crc32+size+name"},
      // The machine cell was guarded against spreadsheet formulas.
      {"program of a guarded machine name", FactsOf(edit), "=Suite, \"Pro\" |  |  | sha1"},
      // WP.EXE's rows have its SHA-1: another file of its CRC-32 is not it.
      {"program with the CRC-32 of a row that has another SHA-1",
       {"WP.EXE", wp.bytes.size(), wp.crc32, "", stranger.sha1},
       "unknown"},
      {"a file no master holds", FactsOf(stranger), "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(*source, c.facts), c.expected) << c.what;
}

TEST_F(MastersCsvTest, CsvFilesThatCannotServeAreRefusedWithTheReason) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string error;  // after the path and ": "
  } cases[] = {
      {"made without --hash",
       "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
       "host_path\r\n",
       "a TALVIKON CSV without the hash columns; make the audit of the masters with --hash"},
      {"made before the machine column",
       "drive,directory,name,extension,size,date,time,attributes,archive,host_path,crc32,md5,"
       "sha1,sha256\r\n",
       "a TALVIKON CSV without the machine column, which names the product"},
      {"a row cut short", std::string(kHeader) + ProgramRow("WordPerfect 5.1", wp) + "WP,A:\r\n",
       "the row on line 3 has 2 fields where the header has 16"},
      {"a row whose size is not a number",
       std::string(kHeader) + "X,,A:,A:\\,WP,EXE,big,,,---a,,,00000000,,,\r\n",
       "the row on line 2 has no size"},
      {"some other CSV", "name,size\r\nWP.EXE,1\r\n",
       "not a known-software source; one is an RDS version 3 SQLite database, an RDS 2.x folder "
       "holding NSRLFile.txt, or a TALVIKON CSV made with --hash"},
  };
  for (const Case& c : cases) {
    Write("audit.csv", c.bytes);
    std::string error;
    EXPECT_EQ(Open("audit.csv", &error), nullptr) << c.what;
    EXPECT_EQ(error, Path("audit.csv") + ": " + c.error) << c.what;
  }
}

TEST_F(MastersCsvTest, WhatIsNoSourceAtAllIsNamed) {
  std::filesystem::create_directories(Path("empty"));
  std::string error;
  EXPECT_EQ(Open("missing.csv", &error), nullptr);
  EXPECT_EQ(error, Path("missing.csv") + ": No such file or directory");
  EXPECT_EQ(Open("empty", &error), nullptr);
  EXPECT_EQ(error, Path("empty") +
                       ": a folder without NSRLFile.txt; a known-software source is an RDS "
                       "version 3 SQLite database, an RDS 2.x folder holding NSRLFile.txt, or a "
                       "TALVIKON CSV made with --hash");
  EXPECT_EQ(OpenKnownSource("/dev/null", OpenOptions{dir, {}}, &error), nullptr);
  EXPECT_EQ(error,
            "/dev/null: not a file or a folder; a known-software source is an RDS version 3 "
            "SQLite database, an RDS 2.x folder holding NSRLFile.txt, or a TALVIKON CSV made "
            "with --hash");
}

}  // namespace
