// Find First/Next: wildcards and attribute masks as DOS applies them, DOS
// paths resolved through the DOS view, error numbers, and find records that
// resume after being put aside.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dos_test_tree.h"

namespace {

using NameList = std::vector<std::string>;

class DosFind : public DosTree {
 protected:
  void SetUp() override {
    DosTree::SetUp();
    for (const char* name :
         {"readme.txt", "README", "a1.txt", "ab.txt", "list.tk!", "run.tk!", "tool.com", "x.t"})
      MakeFile(name);
    MakeFile(".secret");
    MakeDir("docs");
    MakeDir(".git");
    ASSERT_EQ(::symlink("docs", Path("linked").c_str()), 0);
  }
};

struct PatternCase {
  const char* pattern;
  uint8_t mask;
  NameList expected;
};

TEST_F(DosFind, WildcardsAndMasksFollowDosRules) {
  const PatternCase cases[] = {
      {"C:\\*.*",
       0x00,
       {"A1.TXT", "AB.TXT", "LIST.TK!", "README", "README.TXT", "RUN.TK!", "TOOL.COM", "X.T"}},
      {"C:\\*", 0x00, {"README"}},  // no extension
      {"C:\\*.TK!", 0x00, {"LIST.TK!", "RUN.TK!"}},
      {"C:\\A?.TXT", 0x00, {"A1.TXT", "AB.TXT"}},
      {"C:\\R*ME.TXT", 0x00, {"README.TXT"}},  // nothing after '*' counts
      {"C:\\*.T?", 0x00, {"X.T"}},             // '?' also matches a blank
      {"C:\\readme.txt", 0x00, {"README.TXT"}},
      {"C:\\*.*",
       0x02,
       {"A1.TXT", "AB.TXT", "LIST.TK!", "README", "README.TXT", "RUN.TK!", "SECRET~1", "TOOL.COM",
        "X.T"}},
      {"C:\\*.*",
       0x10,
       {"A1.TXT", "AB.TXT", "DOCS", "LIST.TK!", "README", "README.TXT", "RUN.TK!", "TOOL.COM",
        "X.T"}},
      {"C:\\*.*",
       0x14,
       {"A1.TXT", "AB.TXT", "DOCS", "LINKED", "LIST.TK!", "README", "README.TXT", "RUN.TK!",
        "TOOL.COM", "X.T"}},
      {"C:\\*.*",
       0x12,
       {"A1.TXT", "AB.TXT", "DOCS", "GIT~1", "LIST.TK!", "README", "README.TXT", "RUN.TK!",
        "SECRET~1", "TOOL.COM", "X.T"}},
      {"C:\\*.*", 0x08, {}},  // no label on this drive
  };
  for (const PatternCase& c : cases)
    EXPECT_EQ(DosTree::Names(c.pattern, c.mask), c.expected)
        << c.pattern << " mask " << int(c.mask);
}

TEST_F(DosFind, PathsResolveThroughAliasesWithEitherSlash) {
  MakeDir("Program Files");
  MakeFile("Program Files/tools.zip", "PK");
  ASSERT_EQ(::chdir(root.c_str()), 0);
  const char* paths[] = {
      "C:\\PROGRA~1\\TOOLS.ZIP", "c:/progra~1/tools.zip", "C:\\DOCS\\..\\PROGRA~1\\TOOLS.ZIP",
      "PROGRA~1\\TOOLS.ZIP",    // relative to the current directory
      "./Program Files/*.ZIP",  // host names as typed also do
  };
  for (const char* path : paths) EXPECT_EQ(DosTree::Names(path, 0), NameList{"TOOLS.ZIP"}) << path;
  std::string absolute = root + "/PROGRA~1/TOOLS.ZIP";  // host absolute path
  EXPECT_EQ(DosTree::Names(absolute, 0), NameList{"TOOLS.ZIP"});
}

struct ErrorCase {
  const char* pattern;
  int error;
};

TEST_F(DosFind, FailuresSetDosErrorNumbers) {
  const ErrorCase cases[] = {
      {"C:\\NOFILE.TXT", kDosErrFileNotFound}, {"C:\\*.XYZ", kDosErrNoMoreFiles},
      {"C:\\NODIR\\*.*", kDosErrPathNotFound}, {"C:\\README.TXT\\*.*", kDosErrPathNotFound},
      {"C:\\..\\*.*", kDosErrPathNotFound},    {"Q:\\*.*", kDosErrPathNotFound},
  };
  for (const ErrorCase& c : cases) {
    FindRecord record;
    errorNumber = 0;
    EXPECT_FALSE(DosFindFirst(c.pattern, 0xFF, &record)) << c.pattern;
    EXPECT_EQ(errorNumber, c.error) << c.pattern;
  }
  FindRecord record;
  ASSERT_TRUE(DosFindFirst("C:\\RUN.TK!", 0, &record));
  EXPECT_FALSE(DosFindNext(&record));
  EXPECT_EQ(errorNumber, kDosErrNoMoreFiles);
}

// Takes n more names from a search.
NameList Take(FindRecord* record, int n) {
  NameList names;
  for (int i = 0; i < n && DosFindNext(record); ++i) names.push_back(record->name);
  return names;
}

TEST_F(DosFind, RecordPutAsideAndBackResumes) {
  FindRecord record;
  ASSERT_TRUE(DosFindFirst("C:\\*.*", 0, &record));
  EXPECT_EQ(Take(&record, 2), (NameList{"AB.TXT", "LIST.TK!"}));
  FindRecord saved = record;
  EXPECT_EQ(Take(&record, 3), (NameList{"README", "README.TXT", "RUN.TK!"}));
  record = saved;
  EXPECT_EQ(Take(&record, 9), (NameList{"README", "README.TXT", "RUN.TK!", "TOOL.COM", "X.T"}));
}

TEST_F(DosFind, RecordResumesAfterItsViewWasEvictedAndTheDirectoryChanged) {
  FindRecord record;
  ASSERT_TRUE(DosFindFirst("C:\\*.*", 0, &record));
  EXPECT_EQ(Take(&record, 2), (NameList{"AB.TXT", "LIST.TK!"}));
  FindRecord saved = record;
  ForgetAllDirectoryViews();  // as when many other directories were read meanwhile
  MakeFile("m.txt");
  MakeFile("aa.txt");
  record = saved;
  EXPECT_EQ(Take(&record, 9),
            (NameList{"M.TXT", "README", "README.TXT", "RUN.TK!", "TOOL.COM", "X.T"}));
}

TEST_F(DosFind, WalkLikeNestingKeepsEverySearchAliveAtAnyDepth) {
  // Nested levels, each searched with a record kept while the deeper ones
  // run, as the tree walk does: far more of them than a walk of DOS paths
  // could reach.
  constexpr int kLevels = 300;
  std::string dir;
  for (int i = 0; i < kLevels; ++i) {
    dir += (i ? "/" : "") + std::string("l") + std::to_string(i % 10);
    MakeDir(dir);
    MakeFile(dir + "/f1");
    MakeFile(dir + "/f2");
  }
  std::vector<FindRecord> records(kLevels);
  std::string dosDir = "C:\\";
  for (int i = 0; i < kLevels; ++i) {
    dosDir += "L" + std::to_string(i % 10) + "\\";
    ASSERT_TRUE(DosFindFirst((dosDir + "*.*").c_str(), 0, &records[i]));
    EXPECT_STREQ(records[i].name, "F1");
  }
  for (int i = kLevels - 1; i >= 0; --i) {
    ASSERT_TRUE(DosFindNext(&records[i])) << "level " << i;
    EXPECT_STREQ(records[i].name, "F2");
    EXPECT_FALSE(DosFindNext(&records[i])) << "level " << i;
    EXPECT_EQ(errorNumber, kDosErrNoMoreFiles);
  }
}

TEST_F(DosFind, SearchesThatEndGiveTheirPlaceToTheNext) {
  // A flat walk of many directories, each searched to its end, holds no
  // more search state than its deepest level needs: the root's search, under
  // way throughout, and one more.
  MakeFile("first");
  MakeFile("second");
  FindRecord root;
  ASSERT_TRUE(DosFindFirst("C:\\*.*", 0, &root));
  for (int i = 0; i < 200; ++i) {
    std::string dir = "d" + std::to_string(i);
    MakeDir(dir);
    MakeFile(dir + "/f");
    FindRecord record;
    ASSERT_TRUE(DosFindFirst(("C:\\" + dir + "\\*.*").c_str(), 0, &record));
    while (DosFindNext(&record)) {
    }
  }
  EXPECT_LE(layer.searches.slots.size(), 2u);
  EXPECT_TRUE(DosFindNext(&root));
}

}  // namespace
