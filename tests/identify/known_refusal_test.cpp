// Why a source is refused: a name that is no usable source (not there, none
// of the three kinds, lacking a table, column or index) is the caller's
// mistake, a source that is one but cannot be read is not; the program
// gives the two different exit statuses.
#include "rds_fixture.h"

namespace {

class KnownRefusalTest : public RdsTest {};

TEST_F(KnownRefusalTest, ANameThatIsNoUsableSourceIsToldFromOneThatCannotBeRead) {
  Sqlite("partial.db", "CREATE TABLE FILE(sha1 TEXT);\n");
  Sqlite("unindexed.db", std::string(kRdsTables) + RdsRows());
  Sqlite("rds.db", std::string(kRdsTables) + RdsRows() + kRdsIndexes);
  Write("fake.db", std::string("SQLite format 3") + '\0' + std::string(200, 'x'));
  Write("notes.txt", "nothing to see\n");
  Write("plain.csv",
        "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
        "host_path\r\n");
  Write("broken.csv",
        "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
        "host_path,crc32,md5,sha1,sha256\r\nWP,2026,C:,C:\\,WP,EXE\r\n");
  WriteRdsFolder("rds2");
  Write("half/NSRLFile.txt", "\"SHA-1\"\r\n");
  Write("empty/.keep", "");
  Write("index-in-the-way", "a file where the index folder should be");
  struct Case {
    const char* source;
    const char* indexDirectory;  // relative to the test's directory
    bool opens;
    OpenRefusal refusal;
  } cases[] = {
      {"rds.db", ".", true, OpenRefusal::kUnreadable},
      {"rds2", ".", true, OpenRefusal::kUnreadable},
      {"missing.db", ".", false, OpenRefusal::kNotUsable},
      {"notes.txt/x.db", ".", false, OpenRefusal::kNotUsable},
      {"notes.txt", ".", false, OpenRefusal::kNotUsable},
      {"plain.csv", ".", false, OpenRefusal::kNotUsable},
      {"empty", ".", false, OpenRefusal::kNotUsable},
      {"half", ".", false, OpenRefusal::kNotUsable},
      {"partial.db", ".", false, OpenRefusal::kNotUsable},
      {"unindexed.db", ".", false, OpenRefusal::kNotUsable},
      {"/dev/null", ".", false, OpenRefusal::kNotUsable},
      {"fake.db", ".", false, OpenRefusal::kUnreadable},
      {"broken.csv", ".", false, OpenRefusal::kUnreadable},
      {"rds2", "index-in-the-way", false, OpenRefusal::kUnreadable},
  };
  for (const Case& c : cases) {
    std::string error;
    OpenRefusal refusal = c.opens ? OpenRefusal::kNotUsable : OpenRefusal::kUnreadable;
    std::string source = c.source[0] == '/' ? c.source : Path(c.source);
    std::unique_ptr<KnownSource> opened =
        OpenKnownSource(source, OpenOptions{Path(c.indexDirectory), {}}, &error, &refusal);
    EXPECT_EQ(opened != nullptr, c.opens) << c.source << ": " << error;
    if (!c.opens) {
      EXPECT_EQ(refusal, c.refusal) << c.source << ": " << error;
      // An index that cannot be made is named by the index's own path.
      const std::string named = c.indexDirectory[0] == '.' ? source : Path(c.indexDirectory);
      EXPECT_EQ(error.rfind(named, 0), 0u) << error;
    }
  }
}

}  // namespace
