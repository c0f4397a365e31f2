// What the cache of directory views may serve: every walk sees the tree as
// it is, whatever changed at whatever depth since the walk before; the two
// passes of one level share one reading unless the directory changed in
// between; and each directory is read once per walk.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dos_test_tree.h"

namespace {

using Lines = std::vector<std::string>;

class ViewCache : public DosTree {
 public:
  using DosTree::MakeDir;  // for the table of changes
  using DosTree::MakeFile;
  using DosTree::Path;

 protected:
  // C:\R.COM, C:\A\A.COM, C:\A\B\B.COM, C:\A\B\C\C.COM and an empty C:\A\B\C\D.
  void SetUp() override {
    DosTree::SetUp();
    MakeFile("r.com", "r");
    MakeDir("a");
    MakeFile("a/a.com", "aa");
    MakeDir("a/b");
    MakeFile("a/b/b.com", "bbb");
    MakeDir("a/b/c");
    MakeFile("a/b/c/c.com", "cccc");
    MakeDir("a/b/c/d");
  }

  // The tree walk's calls: a file pass with mask FFh, a directory pass with
  // 10h, each subdirectory walked between two steps of the directory pass.
  // One line per file: its directory, name and size. afterFilePass runs
  // between the two passes of each level.
  Lines Walk(const std::function<void(const std::string&)>& afterFilePass = nullptr) {
    Lines lines;
    WalkLevel("C:\\", afterFilePass, &lines);
    return lines;
  }

  static void WalkLevel(const std::string& dir,
                        const std::function<void(const std::string&)>& afterFilePass,
                        Lines* lines) {
    lines->push_back(dir);
    std::string pattern = dir + "*.*";
    FindRecord record;
    for (bool ok = DosFindFirst(pattern.c_str(), 0xFF, &record); ok; ok = DosFindNext(&record))
      if (!(record.attribute & (kAttrDirectory | kAttrLabel)))
        lines->push_back(dir + record.name + " " + std::to_string(record.size));
    if (afterFilePass) afterFilePass(dir);
    for (bool ok = DosFindFirst(pattern.c_str(), kAttrDirectory, &record); ok;
         ok = DosFindNext(&record)) {
      if (record.attribute != kAttrDirectory || record.name[0] == '.') continue;
      FindRecord saved = record;
      WalkLevel(dir + record.name + "\\", afterFilePass, lines);
      record = saved;
    }
  }

  // The walk of a layer that has never seen the tree.
  Lines FreshWalk() {
    PosixResetLayer();
    PosixLoadDriveMap();
    return Walk();
  }

  // Dates every directory of the tree in the past, so that their times show
  // any later change, and lets the cache prove a directory by its times.
  void ProvableByTimes() {
    for (const char* dir : {"", "a", "a/b", "a/b/c", "a/b/c/d"}) SetTime(dir, 946684800);
    layer.views.settleSeconds = 0;
  }
};

struct Change {
  const char* what;
  std::function<void(ViewCache*)> apply;
};

// Each change, at each depth, after a first walk of the same layer: the
// second walk equals the walk of a layer that never saw the tree before.
TEST_F(ViewCache, AChangeAtAnyDepthShowsInTheNextWalk) {
  const Change changes[] = {
      {"root file rewritten", [](ViewCache* t) { t->MakeFile("r.com", "rewritten"); }},
      {"file added at depth 1", [](ViewCache* t) { t->MakeFile("a/new.exe", "n"); }},
      {"file rewritten at depth 2", [](ViewCache* t) { t->MakeFile("a/b/b.com", "longer b"); }},
      {"file removed at depth 3", [](ViewCache* t) { ::unlink(t->Path("a/b/c/c.com").c_str()); }},
      {"file added at depth 4", [](ViewCache* t) { t->MakeFile("a/b/c/d/d.bat", "d"); }},
      {"directory renamed, same DOS name",
       [](ViewCache* t) { ::rename(t->Path("a/b").c_str(), t->Path("a/B").c_str()); }},
      {"directory replaced under its name",
       [](ViewCache* t) {
         ::rename(t->Path("a/b/c").c_str(), t->Path("a/b/old").c_str());
         t->MakeDir("a/b/C");
         t->MakeFile("a/b/C/new.com", "new");
       }},
  };
  for (bool keyBetween : {false, true}) {
    for (const Change& change : changes) {
      SCOPED_TRACE(std::string(change.what) + (keyBetween ? ", a key read between" : ""));
      TearDown();
      SetUp();
      ProvableByTimes();
      Walk();
      change.apply(this);
      if (keyBetween) DistrustDirectoryViews();
      Lines second = Walk();
      EXPECT_EQ(second, FreshWalk());
    }
  }
}

// A subdirectory added and a file rewritten between the file pass and the
// directory pass of C:\A\: the files already seen stay as they were, the new
// directory is walked, nothing is seen twice.
TEST_F(ViewCache, AChangeBetweenTheTwoPassesOfALevelIsSeenByTheSecondPass) {
  ProvableByTimes();
  Lines lines = Walk([this](const std::string& dir) {
    if (dir != "C:\\A\\") return;
    MakeFile("a/a.com", "rewritten");
    MakeDir("a/new");
    MakeFile("a/new/n.exe", "n");
  });
  EXPECT_EQ(lines, (Lines{"C:\\", "C:\\R.COM 1", "C:\\A\\", "C:\\A\\A.COM 2", "C:\\A\\B\\",
                          "C:\\A\\B\\B.COM 3", "C:\\A\\B\\C\\", "C:\\A\\B\\C\\C.COM 4",
                          "C:\\A\\B\\C\\D\\", "C:\\A\\NEW\\", "C:\\A\\NEW\\N.EXE 1"}));
}

// One reading per directory and walk: the directory pass uses the file
// pass's reading, and the next walk reads every directory again.
TEST_F(ViewCache, EachWalkReadsEachDirectoryOnce) {
  ProvableByTimes();
  Walk();
  EXPECT_EQ(layer.views.directoryReads, 5u);
  Walk();
  EXPECT_EQ(layer.views.directoryReads, 10u);
}

}  // namespace
