// The RDS version 3 reader on small databases made with sqlite3: matched by
// SHA-1 and by CRC-32, size and name, not matched, and the databases it
// refuses (columns missing, no index, not a database), never changing one.
#include "identify/rds_database.h"

#include <sys/stat.h>

#include "rds_fixture.h"

namespace {

class RdsDatabaseTest : public RdsTest {
 protected:
  std::unique_ptr<KnownSource> Open(const std::string& name, std::string* error) {
    return OpenKnownSource(Path(name), OpenOptions{dir, {}}, error);
  }
};

TEST_F(RdsDatabaseTest, FilesAreFoundBySha1AndMembersByCrcSizeAndName) {
  Sqlite("rds.db", std::string(kRdsTables) + RdsRows() + kRdsIndexes);
  std::string error;
  std::unique_ptr<KnownSource> source = Open("rds.db", &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_STREQ(source->Kind(), "RDS version 3 database");
  struct Case {
    const char* what;
    FileFacts facts;
    std::string expected;
  } cases[] = {
      // In packages 9 and 4: the lowest package_id is given.
      {"program by SHA-1", FactsOf(wp), "WordPerfect | 5.1 | WordPerfect Corporation | sha1"},
      {"program under another name",
       {"WP51.EXE", wp.bytes.size(), wp.crc32, wp.md5, wp.sha1},
       "WordPerfect | 5.1 | WordPerfect Corporation | sha1"},
      {"member of an archive", MemberFactsOf(setup),
       "WordPerfect | 5.1 | WordPerfect Corporation | crc32+size+name"},
      {"member, other size", {"SETUP.EXE", 23527, setup.crc32, "", ""}, "unknown"},
      {"member, other name", {"INSTALL.EXE", setup.bytes.size(), setup.crc32, "", ""}, "unknown"},
      // EDIT.COM's row has no SHA-1: the program is matched by its CRC-32.
      {"program of a row without SHA-1", FactsOf(edit),
       "MS-DOS | 5.0 | Microsoft | crc32+size+name"},
      // SETUP.EXE's row has a SHA-1 that is not this file's.
      {"program with a SHA-1 the row does not have",
       {"SETUP.EXE", setup.bytes.size(), setup.crc32, "", stranger.sha1},
       "unknown"},
      {"a file no package holds", FactsOf(stranger), "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(*source, c.facts), c.expected) << c.what;
}

TEST_F(RdsDatabaseTest, MissingTablesAndColumnsAreAllNamed) {
  Sqlite("partial.db",
         "CREATE TABLE FILE(sha1 TEXT, md5 TEXT, file_name TEXT, file_size INTEGER,"
         " package_id INTEGER);\n"
         "CREATE TABLE PKG(package_id INTEGER, name TEXT, manufacturer_id INTEGER);\n");
  std::string error;
  EXPECT_EQ(Open("partial.db", &error), nullptr);
  EXPECT_EQ(error, Path("partial.db") +
                       ": not an RDS version 3 database: FILE has no column sha256, crc32; "
                       "PKG has no column version; no table MFG");
}

// Without an index the lookup would read the whole table for every file:
// the database is refused with the command that makes the indexes, and
// that command run on it makes it usable.
TEST_F(RdsDatabaseTest, WithoutAnIndexTheMessageGivesTheCommandThatMakesIt) {
  Sqlite("it's.db", std::string(kRdsTables) + RdsRows() +
                        "CREATE INDEX FILE_sha1 ON FILE(sha1);\n"
                        "DROP TABLE MFG; CREATE TABLE MFG(manufacturer_id INTEGER, name TEXT);\n"
                        "INSERT INTO MFG VALUES (1, 'WordPerfect Corporation');\n");
  std::string error;
  EXPECT_EQ(Open("it's.db", &error), nullptr);
  const std::string quoted = "'" + dir + "/it'\\''s.db'";
  const std::string command =
      "sqlite3 " + quoted +
      " 'CREATE INDEX idx_FILE_crc32 ON FILE(crc32); CREATE INDEX idx_MFG_manufacturer_id ON "
      "MFG(manufacturer_id);'";
  EXPECT_EQ(error, Path("it's.db") +
                       ": the database has no index on FILE.crc32, MFG.manufacturer_id, and a "
                       "lookup without one reads the whole table; make the index once with: " +
                       command);
  bool ok = false;
  Shell(command, &ok);
  ASSERT_TRUE(ok);
  std::unique_ptr<KnownSource> source = Open("it's.db", &error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_EQ(Answer(*source, MemberFactsOf(setup)),
            "WordPerfect | 5.1 | WordPerfect Corporation | crc32+size+name");
}

TEST_F(RdsDatabaseTest, TheDatabaseIsNeverChangedAndReadsFromReadOnlyPlaces) {
  std::filesystem::create_directories(Path("ro"));
  Sqlite("ro/rds.db", std::string(kRdsTables) + RdsRows() + kRdsIndexes);
  const std::string before = Shell("sha1sum ro/rds.db; stat -c '%s %Y' ro/rds.db");
  ASSERT_EQ(::chmod(Path("ro/rds.db").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0555), 0);
  {
    std::string error;
    std::unique_ptr<KnownSource> source = Open("ro/rds.db", &error);
    ASSERT_NE(source, nullptr) << error;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(Answer(*source, FactsOf(wp)), "WordPerfect | 5.1 | WordPerfect Corporation | sha1");
      EXPECT_EQ(Answer(*source, FactsOf(stranger)), "unknown");
    }
  }
  ASSERT_EQ(::chmod(Path("ro").c_str(), 0755), 0);
  EXPECT_EQ(Shell("sha1sum ro/rds.db; stat -c '%s %Y' ro/rds.db"), before);
  EXPECT_EQ(Shell("ls ro"), "rds.db");  // no journal or lock file left beside it
}

TEST_F(RdsDatabaseTest, AFileThatOnlyStartsLikeADatabaseIsRefused) {
  Write("fake.db", std::string("SQLite format 3", 16) + std::string(2000, '\x7f'));
  std::string error;
  EXPECT_EQ(Open("fake.db", &error), nullptr);
  EXPECT_EQ(error, Path("fake.db") + ": not a readable SQLite database: file is not a database");
}

}  // namespace
