// The RDS 2.x reader on a small folder of NSRLFile.txt, NSRLProd.txt and
// NSRLMfg.txt: its index built once beside the audit and reused while the
// files are unchanged, the lookups through it, and the folders refused.
#include "identify/rds_folder.h"

#include <thread>

#include "identify/sqlite_db.h"
#include "rds_fixture.h"

namespace {

class RdsFolderTest : public RdsTest {
 protected:
  void SetUp() override {
    RdsTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    WriteRdsFolder("rds");
    std::filesystem::create_directories(Path("out"));
  }
  // Opens the folder with the audit's output folder out/; notices collected.
  std::unique_ptr<KnownSource> Open(std::string* error, const std::string& folder = "rds") {
    OpenOptions options{Path("out"), [this](const std::string& text) { notices += text; }};
    return OpenKnownSource(Path(folder), options, error);
  }
  std::string IndexFile() const { return RdsIndexPath(Path("rds"), Path("out")); }
  std::string notices;
};

TEST_F(RdsFolderTest, FilesAreFoundThroughTheIndex) {
  std::string error;
  std::unique_ptr<KnownSource> source = Open(&error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_STREQ(source->Kind(), "RDS 2.x folder");
  struct Case {
    const char* what;
    FileFacts facts;
    std::string expected;
  } cases[] = {
      // WP.EXE is in products 12 and 4, on WIN: the first product row of
      // NSRLProd.txt among them is 4's WIN row.
      {"program by SHA-1", FactsOf(wp),
       "WordPerfect | 5.1 for Windows | WordPerfect Corporation | sha1"},
      {"member of an archive", MemberFactsOf(setup),
       "WordPerfect | 5.1 for Windows | WordPerfect Corporation | crc32+size+name"},
      {"member, other size", {"SETUP.EXE", 1, setup.crc32, "", ""}, "unknown"},
      {"program of a row without SHA-1", FactsOf(edit),
       "MS-DOS | 5.0 | Microsoft | crc32+size+name"},
      {"program whose row has another SHA-1",
       {"SETUP.EXE", setup.bytes.size(), setup.crc32, "", stranger.sha1},
       "unknown"},
      {"a file no product holds", FactsOf(stranger), "unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(*source, c.facts), c.expected) << c.what;
}

// One line on standard error says where the index goes and, when it is
// done, how big it is; the next audit reuses it without a word.
TEST_F(RdsFolderTest, TheIndexIsBuiltOnceAndReusedWhileTheFolderIsUnchanged) {
  std::string error;
  ASSERT_NE(Open(&error), nullptr) << error;
  const std::string size = Shell("stat -c %s " + Quoted(IndexFile()));
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f MB", std::stod(size) / 1e6);
  const std::string line = "talvikon: indexing the RDS 2.x folder " + Path("rds") +
                           " (NSRLFile.txt 0.0 MB) into " + IndexFile() +
                           ", kept for later audits... 4 files, " + megabytes + ", ";
  EXPECT_EQ(notices.substr(0, line.size()), line);
  EXPECT_EQ(notices.substr(notices.size() - 3), " s\n");
  EXPECT_EQ(std::count(notices.begin(), notices.end(), '\n'), 1);
  EXPECT_EQ(Shell("ls out"), std::filesystem::path(IndexFile()).filename().string());
  EXPECT_EQ(Shell("sqlite3 " + Quoted(IndexFile()) + " 'SELECT COUNT(*) FROM FILE'"), "4");

  notices.clear();
  const std::string stamp = Shell("stat -c '%s %Y' " + Quoted(IndexFile()));
  ASSERT_NE(Open(&error), nullptr) << error;
  EXPECT_EQ(notices, "");
  EXPECT_EQ(Shell("stat -c '%s %Y' " + Quoted(IndexFile())), stamp);

  // A newer NSRLProd.txt: the index is built again from the folder as it is.
  std::string products = Read("rds/NSRLProd.txt");
  products.replace(products.find("\"MS-DOS\",\"5.0\""), 14, "\"MS-DOS\",\"6.22\"");
  Write("rds/NSRLProd.txt", products);
  std::unique_ptr<KnownSource> source = Open(&error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_NE(notices.find("talvikon: indexing the RDS 2.x folder"), std::string::npos);
  EXPECT_EQ(Answer(*source, FactsOf(edit)), "MS-DOS | 6.22 | Microsoft | crc32+size+name");
}

// Lines that are not rows are left out of the index, and the line says how many.
TEST_F(RdsFolderTest, LinesThatAreNotRowsAreCountedInTheBuildLine) {
  std::string files = Read("rds/NSRLFile.txt");
  files += "\"0123\",\"short\"\r\n";  // too few fields
  files += "\"" + std::string(40, 'G') + "\",\"\",\"00000000\",\"X.EXE\",1,4,\"WIN\",\"\"\r\n";
  files += "\"\",\"\",\"1234ABCD\",\"Y.EXE\",many,4,\"WIN\",\"\"\r\n";  // no size
  files += "\"\",\"\",\"1234ABCD\",\"Odd \"quoted\" name.exe\",9,4,\"WIN\",\"\"\r\n";
  Write("rds/NSRLFile.txt", files);
  std::string error;
  std::unique_ptr<KnownSource> source = Open(&error);
  ASSERT_NE(source, nullptr) << error;
  const std::string tail = " s; 3 lines that are not rows left out\n";
  EXPECT_EQ(notices.substr(notices.size() - tail.size()), tail);
  EXPECT_NE(notices.find("... 5 files, "), std::string::npos);
  EXPECT_EQ(Answer(*source, {"Odd \"quoted\" name.exe", 9, "1234abcd", "", ""}),
            "WordPerfect | 5.1 for Windows | WordPerfect Corporation | crc32+size+name");
}

// A CD of the set, mounted as ISO 9660 without its long names, shows them in
// upper case.
TEST_F(RdsFolderTest, TheFilesAreFoundWhateverTheCaseOfTheirNames) {
  for (const char* name : {"NSRLFile.txt", "NSRLProd.txt", "NSRLMfg.txt"})
    std::filesystem::rename(Path(std::string("rds/") + name), Path("rds/" + Upper(name)));
  std::string error;
  std::unique_ptr<KnownSource> source = Open(&error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_EQ(Answer(*source, FactsOf(edit)), "MS-DOS | 5.0 | Microsoft | crc32+size+name");
}

TEST_F(RdsFolderTest, AFolderWithoutItsOtherFilesIsRefused) {
  std::filesystem::remove(Path("rds/NSRLMfg.txt"));
  std::string error;
  EXPECT_EQ(Open(&error), nullptr);
  EXPECT_EQ(error, Path("rds") + ": an RDS 2.x folder without NSRLMfg.txt");
  EXPECT_EQ(Shell("ls out"), "");
}

// A file of someone else's under the index's name is not overwritten.
TEST_F(RdsFolderTest, AForeignFileAtTheIndexNameIsLeftAsItIs) {
  Write("out/" + std::filesystem::path(IndexFile()).filename().string(), "my notes\n");
  std::string error;
  EXPECT_EQ(Open(&error), nullptr);
  EXPECT_EQ(error, IndexFile() + ": not an index this program made; it is left as it is");
  EXPECT_EQ(Read("out/" + std::filesystem::path(IndexFile()).filename().string()), "my notes\n");
  std::filesystem::remove(IndexFile());
  Sqlite(IndexFile(), "CREATE TABLE accounts(name TEXT);");
  EXPECT_EQ(Open(&error), nullptr);
  EXPECT_EQ(error, IndexFile() + ": not an index this program made; it is left as it is");
  EXPECT_EQ(Shell("sqlite3 " + Quoted(IndexFile()) + " .tables"), "accounts");
}

TEST_F(RdsFolderTest, AnIndexDirectoryThatCannotBeWrittenIsNamed) {
  OpenOptions options{Path("out/gone"), {}};
  std::string error;
  EXPECT_EQ(OpenKnownSource(Path("rds"), options, &error), nullptr);
  EXPECT_EQ(error, RdsIndexPath(Path("rds"), Path("out/gone")) +
                       ": the index cannot be made there: unable to open database file");
}

// A build cut short (the machine stopped) left its file; the next build
// clears it away, and a build that fails leaves nothing behind.
TEST_F(RdsFolderTest, BuildsThatDidNotFinishLeaveNothingBehind) {
  const std::string name = std::filesystem::path(IndexFile()).filename().string();
  Write("out/" + name + ".building-12345", "half an index");
  std::string error;
  ASSERT_NE(Open(&error), nullptr) << error;
  EXPECT_EQ(Shell("ls out"), name);

  std::filesystem::remove(IndexFile());
  std::filesystem::rename(Path("rds/NSRLFile.txt"), Path("rds/old.txt"));
  std::filesystem::create_directories(Path("rds/NSRLFile.txt"));  // cannot be read
  EXPECT_EQ(Open(&error), nullptr);
  EXPECT_EQ(error, IndexFile() + ": the index cannot be built: " + Path("rds/NSRLFile.txt") +
                       ": read error");
  EXPECT_EQ(notices.substr(notices.size() - 8), " failed\n");
  EXPECT_EQ(Shell("ls out"), "");
}

// Audits started together (GNU parallel over a fleet) share one build: one
// builds it while the others wait, and all of them use it.
TEST_F(RdsFolderTest, AuditsStartedTogetherBuildTheIndexOnce) {
  constexpr int kAudits = 4;
  std::string lines[kAudits], answers[kAudits], errors[kAudits];
  std::vector<std::thread> audits;
  for (int i = 0; i < kAudits; ++i) {
    audits.emplace_back([&, i] {
      OpenOptions options{Path("out"), [&, i](const std::string& text) { lines[i] += text; }};
      std::unique_ptr<KnownSource> source = OpenKnownSource(Path("rds"), options, &errors[i]);
      if (source) answers[i] = Answer(*source, FactsOf(wp));
    });
  }
  for (std::thread& audit : audits) audit.join();
  int built = 0;
  for (int i = 0; i < kAudits; ++i) {
    EXPECT_EQ(errors[i], "");
    EXPECT_EQ(answers[i], "WordPerfect | 5.1 for Windows | WordPerfect Corporation | sha1");
    built += lines[i].find("talvikon: indexing") != std::string::npos;
  }
  EXPECT_EQ(built, 1);
}

}  // namespace
