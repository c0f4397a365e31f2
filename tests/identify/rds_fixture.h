// Fixture files with their digests from the tools (sha1sum, md5sum,
// sha256sum, Python's zlib), and the three kinds of known-software source
// made of them by the tests: an RDS version 3 database (made with sqlite3),
// an RDS 2.x folder of text files and a TALVIKON CSV of master diskettes.
#pragma once
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "common/skip.h"
#include "identify/known_source.h"
#include "identify_fixture.h"

struct FixtureFile {
  std::string name;  // NAME.EXT
  std::string bytes;
  std::string crc32, md5, sha1, sha256;  // lower-case, from the tools
};

inline std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class RdsTest : public IdentifyTest {
 protected:
  void SetUp() override {
    IdentifyTest::SetUp();
    for (const char* tool : {"sha1sum", "md5sum", "sha256sum", "python3", "sqlite3"})
      if (!test::HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed");
    // Three programs of two products, one that no source holds.
    wp = {"WP.EXE", std::string(251904, 'w') + "WordPerfect", "", "", "", ""};
    setup = {"SETUP.EXE", std::string(23528, 's'), "", "", "", ""};
    edit = {"EDIT.COM", "edit: " + std::string(17433, 'c'), "", "", "", ""};
    stranger = {"OTHER.EXE", "not known anywhere", "", "", "", ""};
    for (FixtureFile* file : {&wp, &setup, &edit, &stranger})
      Write("files/" + file->name, file->bytes);
    // One run of each tool over the four (Python starts slowly).
    std::string crcs = Shell(
        "cd files && python3 -c 'import sys, zlib\nfor n in sys.argv[1:]: print(\"%08x\" % "
        "zlib.crc32(open(n, \"rb\").read()))' WP.EXE SETUP.EXE EDIT.COM OTHER.EXE");
    std::string md5s = Shell("cd files && md5sum WP.EXE SETUP.EXE EDIT.COM OTHER.EXE");
    std::string sha1s = Shell("cd files && sha1sum WP.EXE SETUP.EXE EDIT.COM OTHER.EXE");
    std::string sha256s = Shell("cd files && sha256sum WP.EXE SETUP.EXE EDIT.COM OTHER.EXE");
    std::istringstream crc(crcs), md5(md5s), sha1(sha1s), sha256(sha256s);
    std::string rest;
    for (FixtureFile* file : {&wp, &setup, &edit, &stranger}) {
      std::getline(crc, file->crc32);
      md5 >> file->md5 >> rest;
      sha1 >> file->sha1 >> rest;
      sha256 >> file->sha256 >> rest;
    }
    ASSERT_EQ(stranger.crc32.size(), 8u) << crcs;
    ASSERT_EQ(stranger.sha256.size(), 64u) << sha256s;
  }

  // Runs SQL through the sqlite3 tool on a database in the directory.
  void Sqlite(const std::string& database, const std::string& sql) {
    Write("script.sql", sql);
    bool ok = false;
    Shell("sqlite3 -bail " + Quoted(database) + " < script.sql", &ok);
    ASSERT_TRUE(ok) << sql;
  }

  static constexpr const char* kRdsTables =
      "CREATE TABLE MFG(manufacturer_id INTEGER PRIMARY KEY, name TEXT);\n"
      "CREATE TABLE PKG(package_id INTEGER PRIMARY KEY, name TEXT, version TEXT,"
      " operating_system_id INTEGER, manufacturer_id INTEGER, language TEXT,"
      " application_type TEXT);\n"
      "CREATE TABLE FILE(sha256 TEXT, sha1 TEXT, md5 TEXT, crc32 TEXT, file_name TEXT,"
      " file_size INTEGER, package_id INTEGER);\n";

  // A FILE row as NIST writes it: upper-case hex, the name as it was.
  static std::string FileRow(const FixtureFile& file, const std::string& name, int package) {
    return "INSERT INTO FILE VALUES ('" + Upper(file.sha256) + "', '" + Upper(file.sha1) + "', '" +
           Upper(file.md5) + "', '" + Upper(file.crc32) + "', '" + name + "', " +
           std::to_string(file.bytes.size()) + ", " + std::to_string(package) + ");\n";
  }

  // WP.EXE in WordPerfect 5.1 (and in an office bundle, package 9), SETUP.EXE
  // under a lower-case name, EDIT.COM by its CRC-32 only.
  std::string RdsRows() const {
    return "INSERT INTO MFG VALUES (1, 'WordPerfect Corporation'), (2, 'Microsoft');\n"
           "INSERT INTO PKG VALUES (9, 'Office Bundle', '2', 5, 1, 'English', 'Office'),"
           " (4, 'WordPerfect', '5.1', 5, 1, 'English', 'Word processor'),"
           " (7, 'MS-DOS', '5.0', 5, 2, 'English', 'Operating system');\n" +
           FileRow(wp, "WP.EXE", 9) + FileRow(wp, "WP.EXE", 4) + FileRow(setup, "setup.exe", 4) +
           "INSERT INTO FILE VALUES ('', '', '', '" + Upper(edit.crc32) + "', 'edit.com', " +
           std::to_string(edit.bytes.size()) + ", 7);\n";
  }

  static constexpr const char* kRdsIndexes =
      "CREATE INDEX FILE_sha1 ON FILE(sha1); CREATE INDEX FILE_crc32 ON FILE(crc32);\n";

  // The same products as an RDS 2.x folder.
  void WriteRdsFolder(const std::string& folder) {
    auto line = [](const FixtureFile& file, const std::string& sha1, const std::string& name,
                   const std::string& product) {
      return "\"" + Upper(sha1) + "\",\"" + Upper(file.md5) + "\",\"" + Upper(file.crc32) +
             "\",\"" + name + "\"," + std::to_string(file.bytes.size()) + "," + product +
             ",\"WIN\",\"\"\r\n";
    };
    Write(folder + "/NSRLFile.txt",
          "\"SHA-1\",\"MD5\",\"CRC32\",\"FileName\",\"FileSize\",\"ProductCode\","
          "\"OpSystemCode\",\"SpecialCode\"\r\n" +
              line(wp, wp.sha1, "WP.EXE", "12") + line(wp, wp.sha1, "WP.EXE", "4") +
              line(setup, setup.sha1, "setup.exe", "4") + line(edit, "", "edit.com", "7"));
    Write(folder + "/NSRLProd.txt",
          "\"ProductCode\",\"ProductName\",\"ProductVersion\",\"OpSystemCode\",\"MfgCode\","
          "\"Language\",\"ApplicationType\"\r\n"
          "4,\"WordPerfect\",\"5.1\",\"DOS\",\"WPC\",\"English\",\"Word processor\"\r\n"
          "4,\"WordPerfect\",\"5.1 for Windows\",\"WIN\",\"WPC\",\"English\",\"Word processor\"\r\n"
          "7,\"MS-DOS\",\"5.0\",\"WIN\",\"MS\",\"English\",\"Operating system\"\r\n"
          "12,\"Office Bundle\",\"2\",\"WIN\",\"WPC\",\"English\",\"Office\"\r\n");
    Write(folder + "/NSRLMfg.txt",
          "\"MfgCode\",\"MfgName\"\r\n\"WPC\",\"WordPerfect Corporation\"\r\n"
          "\"MS\",\"Microsoft\"\r\n");
  }

  static FileFacts FactsOf(const FixtureFile& file) {
    return FileFacts{file.name, file.bytes.size(), file.crc32, file.md5, file.sha1};
  }
  // An archive member: only the CRC-32 of its header.
  static FileFacts MemberFactsOf(const FixtureFile& file) {
    return FileFacts{file.name, file.bytes.size(), file.crc32, "", ""};
  }
  // "product | version | maker | match" of a lookup, or "unknown"/"failed: why".
  static std::string Answer(KnownSource& source, const FileFacts& facts) {
    KnownAnswer answer;
    LookUpResult result = LookUpKnown(source, facts, &answer);
    if (result == LookUpResult::kFailed) return "failed: " + source.error();
    if (result == LookUpResult::kUnknown) return "unknown";
    const char* match = answer.match == MatchKind::kSha1 ? "sha1" : "crc32+size+name";
    return answer.product + " | " + answer.version + " | " + answer.maker + " | " + match;
  }

  FixtureFile wp, setup, edit, stranger;
};
