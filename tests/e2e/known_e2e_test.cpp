// --known: the CSV rows of a machine's programs name the product each is,
// from a small RDS version 3 database made by sqlite3, from an RDS 2.x
// folder of text files (its index built once in the CSV's folder) and from
// the CSV of an audit of the master diskettes (mtools images) made with
// --hash; a source without the needed columns or indexes is refused before
// anything is written. The digests come from the tools; whole rows are
// compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "batch_support.h"
#include "common/skip.h"
#include "digest_tools.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;
using e2e::RunTalvikon;
using test::HaveTool;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> Sorted(std::vector<std::string> rows) {
  std::sort(rows.begin(), rows.end());
  return rows;
}

// One digest of "crc32,md5,sha1,sha256".
std::string Part(const std::string& digests, int n) {
  size_t from = 0;
  for (int i = 0; i < n; ++i) from = digests.find(',', from) + 1;
  return digests.substr(from, digests.find(',', from) - from);
}

constexpr char kStamp[] = ",1991-11-05,12:00:00,";

class KnownE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool :
         {"python3", "md5sum", "sha1sum", "sha256sum", "zip", "unzip", "sqlite3"})
      if (!HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed");
    // WordPerfect's program and its installer in the ZIP of its diskette,
    // and a program no source knows.
    work.write("src/WP.EXE", std::string(251904, 'w') + "WordPerfect");
    work.write("src/SETUP.EXE", std::string(23528, 's'));
    work.write("src/OTHER.COM", "not known anywhere");
    ASSERT_TRUE(e2e::ShellInUtc(work.path(),
                                "touch -d '1991-11-05 12:00' src/* && mkdir -p tree/WP51 && "
                                "cp -p src/WP.EXE tree/WP51/ && cp -p src/OTHER.COM tree/ && "
                                "zip -q -j -X tree/WP51/INSTALL.ZIP src/SETUP.EXE && "
                                "touch -d '1991-11-05 12:00' tree/WP51/INSTALL.ZIP"));
    wp = e2e::ToolDigests(work / "src/WP.EXE");
    setup = e2e::ToolDigests(work / "src/SETUP.EXE");
    other = e2e::ToolDigests(work / "src/OTHER.COM");
    setupCrc = e2e::UnzipCrc(work / "tree/WP51/INSTALL.ZIP", "SETUP.EXE");
    ASSERT_EQ(setupCrc, Part(setup, 0));
  }
  Outcome Audit(const std::string& source, const std::string& csv = "out.csv") {
    return RunTalvikon(
        {"--batch", "--display", "N", "--id", "Front desk", "--drives", "C=" + (work / "tree"),
         "--drive", "C", "--output", csv + ".TK!", "--csv", csv, "--known", source},
        work);
  }
  // The machine's three rows with the product each source gives.
  std::vector<std::string> Expected(const std::string& product) const {
    const std::string tree = work / "tree";
    return Sorted({
        "Front desk,<at>,C:,C:\\,OTHER,COM,18" + std::string(kStamp) + "---a,," + tree +
            "/OTHER.COM," + other + ",,,,",
        "Front desk,<at>,C:,C:\\WP51\\,WP,EXE,251915" + std::string(kStamp) + "---a,," + tree +
            "/WP51/WP.EXE," + wp + "," + product + ",sha1",
        "Front desk,<at>,C:,C:\\WP51\\,SETUP,EXE,23528" + std::string(kStamp) +
            "????,C:\\WP51\\INSTALL.ZIP," + tree + "/WP51/INSTALL.ZIP," + setupCrc + ",,,," +
            product + ",crc32+size+name",
    });
  }
  bool Sqlite(const std::string& database, const std::string& sql) {
    work.write("script.sql", sql);
    return e2e::ShellInUtc(work.path(), "sqlite3 -bail " + database + " < script.sql", true);
  }
  // The RDS version 3 tables; WP.EXE and setup.exe (a lower-case name) in
  // WordPerfect 5.1.
  std::string RdsTables() const {
    auto row = [](const std::string& digests, const std::string& name, size_t size) {
      return "INSERT INTO FILE VALUES ('" + Upper(Part(digests, 3)) + "', '" +
             Upper(Part(digests, 2)) + "', '" + Upper(Part(digests, 1)) + "', '" +
             Upper(Part(digests, 0)) + "', '" + name + "', " + std::to_string(size) + ", 4);\n";
    };
    return "CREATE TABLE MFG(manufacturer_id INTEGER PRIMARY KEY, name TEXT);\n"
           "CREATE TABLE PKG(package_id INTEGER PRIMARY KEY, name TEXT, version TEXT,"
           " operating_system_id INTEGER, manufacturer_id INTEGER, language TEXT,"
           " application_type TEXT);\n"
           "CREATE TABLE FILE(sha256 TEXT, sha1 TEXT, md5 TEXT, crc32 TEXT, file_name TEXT,"
           " file_size INTEGER, package_id INTEGER);\n"
           "INSERT INTO MFG VALUES (1, 'WordPerfect Corporation');\n"
           "INSERT INTO PKG VALUES (4, 'WordPerfect', '5.1', 5, 1, 'English', 'Word "
           "processor');\n" +
           row(wp, "WP.EXE", 251915) + row(setup, "setup.exe", 23528);
  }
  // The same rows as an RDS 2.x folder.
  void WriteRdsFolder() const {
    auto line = [](const std::string& digests, const std::string& name, size_t size) {
      return "\"" + Upper(Part(digests, 2)) + "\",\"" + Upper(Part(digests, 1)) + "\",\"" +
             Upper(Part(digests, 0)) + "\",\"" + name + "\"," + std::to_string(size) +
             ",4,\"DOS\",\"\"\r\n";
    };
    work.write("rds/NSRLFile.txt",
               "\"SHA-1\",\"MD5\",\"CRC32\",\"FileName\",\"FileSize\",\"ProductCode\","
               "\"OpSystemCode\",\"SpecialCode\"\r\n" +
                   line(wp, "WP.EXE", 251915) + line(setup, "setup.exe", 23528));
    work.write("rds/NSRLProd.txt",
               "\"ProductCode\",\"ProductName\",\"ProductVersion\",\"OpSystemCode\",\"MfgCode\","
               "\"Language\",\"ApplicationType\"\r\n"
               "4,\"WordPerfect\",\"5.1\",\"DOS\",\"WPC\",\"English\",\"Word processor\"\r\n");
    work.write("rds/NSRLMfg.txt",
               "\"MfgCode\",\"MfgName\"\r\n\"WPC\",\"WordPerfect Corporation\"\r\n");
  }
  e2e::TempDir work;
  std::string wp, setup, other, setupCrc;
};

TEST_F(KnownE2e, AnRdsDatabaseNamesTheProgramsItHolds) {
  ASSERT_TRUE(Sqlite("rds.db", RdsTables() + "CREATE INDEX FILE_sha1 ON FILE(sha1);"
                                             " CREATE INDEX FILE_crc32 ON FILE(crc32);\n"));
  Outcome run = Audit("rds.db");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string csv = work.read("out.csv");
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
            "host_path,crc32,md5,sha1,sha256,product,version,maker,match");
  EXPECT_EQ(Sorted(e2e::Rows(csv)), Expected("WordPerfect,5.1,WordPerfect Corporation"));
}

// A database that lacks a column, or the indexes of the lookups, is refused
// with status 2 before the CSV file is made; one that cannot be read, 1.
TEST_F(KnownE2e, ADatabaseThatCannotServeTheLookupsIsRefused) {
  ASSERT_TRUE(Sqlite("partial.db", "CREATE TABLE FILE(sha1 TEXT);\n"));
  ASSERT_TRUE(Sqlite("unindexed.db", RdsTables()));
  work.write("notes.txt", "nothing to see\n");
  struct Case {
    const char* source;
    int status;
    std::string start;  // of the message
  } cases[] = {
      {"partial.db", 2, "talvikon: partial.db: not an RDS version 3 database: "},
      {"unindexed.db", 2, "talvikon: unindexed.db: "},
      {"notes.txt", 2, "talvikon: notes.txt: not a known-software source; one is "},
      {"missing.db", 2, "talvikon: missing.db: No such file or directory"},
  };
  for (const Case& c : cases) {
    Outcome run = Audit(c.source);
    EXPECT_EQ(run.status, c.status) << c.source;
    EXPECT_EQ(run.err.rfind(c.start, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_FALSE(work.exists("out.csv")) << c.source;
    EXPECT_FALSE(work.exists("out.csv.TK!")) << c.source;
  }
  Outcome unindexed = Audit("unindexed.db");
  EXPECT_NE(unindexed.err.find("sqlite3 "), std::string::npos) << unindexed.err;
}

// The folder's index is built in the CSV file's folder, said on standard
// error, and reused by the next audit writing there.
TEST_F(KnownE2e, AnRds2FolderIsIndexedBesideTheAuditOnce) {
  WriteRdsFolder();
  work.mkdir("audits");
  Outcome first = Audit("rds", "audits/first.csv");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.err.rfind("talvikon: indexing the RDS 2.x folder rds (NSRLFile.txt ", 0), 0u)
      << first.err;
  EXPECT_EQ(std::count(first.err.begin(), first.err.end(), '\n'), 1) << first.err;
  int indexes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(work / "audits"))
    indexes += entry.path().filename().string().rfind("talvikon-rds2-", 0) == 0;
  EXPECT_EQ(indexes, 1);
  EXPECT_NE(first.err.find(" into audits/talvikon-rds2-"), std::string::npos) << first.err;
  EXPECT_EQ(Sorted(e2e::Rows(work.read("audits/first.csv"))),
            Expected("WordPerfect,5.1,WordPerfect Corporation"));
  Outcome second = Audit("rds", "audits/second.csv");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(Sorted(e2e::Rows(work.read("audits/second.csv"))),
            Expected("WordPerfect,5.1,WordPerfect Corporation"));
}

// The licensed master diskettes audited once with --hash under the
// product's name; every machine's copies are then named by that CSV.
TEST_F(KnownE2e, TheMastersCsvNamesEachMachinesCopies) {
  for (const char* tool : {"mformat", "mcopy"})
    if (!HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed");
  ASSERT_TRUE(e2e::ShellInUtc(work.path(),
                              "mformat -i d1.img -C -f 1440 -v WP51_1 :: && mcopy -m -i d1.img "
                              "src/WP.EXE ::/ && mformat -i d2.img -C -f 1440 -v WP51_2 :: && "
                              "mcopy -m -i d2.img tree/WP51/INSTALL.ZIP ::/",
                              true));
  Outcome masters =
      RunTalvikon({"--batch", "--display", "N", "--id", "WordPerfect 5.1", "--drive", "A",
                   "--output", "MASTERS.TK!", "--csv", "masters.csv", "--hash", "d1.img", "d2.img"},
                  work);
  ASSERT_EQ(masters.status, 0) << masters.err;
  EXPECT_EQ(e2e::Rows(work.read("masters.csv")),
            (std::vector<std::string>{
                "WordPerfect 5.1,<at>,A:,A:\\,WP,EXE,251915" + std::string(kStamp) +
                    "---a,,d1.img::\\WP.EXE," + wp,
                "WordPerfect 5.1,<at>,A:,A:\\,SETUP,EXE,23528" + std::string(kStamp) +
                    "????,A:\\INSTALL.ZIP,d2.img::\\INSTALL.ZIP," + setupCrc + ",,,",
            }));
  Outcome machine = Audit("masters.csv");
  ASSERT_EQ(machine.status, 0) << machine.err;
  // A master gives its machine as the product, and neither version nor maker.
  std::vector<std::string> expected = Expected("WordPerfect 5.1,,");
  // The installer in the masters is a member too, known by its CRC-32.
  EXPECT_EQ(Sorted(e2e::Rows(work.read("out.csv"))), expected);
}

// In a run with the screen the source is opened, and the folder's index
// line written, before the screen opens; the rows are those of --batch.
TEST_F(KnownE2e, TheScreenRunOpensTheSourceBeforeTheScreen) {
  WriteRdsFolder();
  e2e::Launch launch;
  launch.drives = "C=" + (work / "tree");
  launch.workingDirectory = work.path();
  launch.arguments = {"--csv", "out.csv", "--known", "rds", "--id", "Front desk"};
  auto screen = e2e::StartTalvikon(launch);
  e2e::Answers answers;
  answers.drive = "C";
  answers.displayMode = "N";
  answers.explode = "Y";
  answers.machineId = "";  // the command line's
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, answers));
  screen->type("N");
  EXPECT_EQ(screen->waitExit(5000), 0);
  size_t told = screen->raw.find("talvikon: indexing the RDS 2.x folder rds (");
  size_t opened = screen->raw.find("\x1b[?1049h");  // the alternate screen
  ASSERT_NE(told, std::string::npos) << screen->raw;
  EXPECT_LT(told, opened);
  EXPECT_EQ(Sorted(e2e::Rows(work.read("out.csv"))),
            Expected("WordPerfect,5.1,WordPerfect Corporation"));
}

}  // namespace
