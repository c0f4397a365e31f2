// What the cache of directory views may serve: every walk sees the tree as
// it is, whatever changed at whatever depth since the walk before; the two
// passes of one level share one reading unless the directory changed in
// between; each directory is read once per walk; and a lookup after the
// program waited proves the view it finds, by reading again a directory
// whose times cannot prove it.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
  using DosTree::SetTime;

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

// A subdirectory's reading takes its identity and times from its parent's
// reading. Changed in between (C:\A\B\ emptied of its file and given a new
// subdirectory, C:\A\ itself untouched), or put in its place by another
// directory, it is walked as it stands in both of its passes.
TEST_F(ViewCache, ASubdirectoryChangedAfterItsParentWasReadIsWalkedAsItStands) {
  const Change changes[] = {
      {"changed inside",
       [](ViewCache* t) {
         ::unlink(t->Path("a/b/b.com").c_str());
         t->MakeDir("a/b/e");
         t->MakeFile("a/b/e/e.exe", "e");
       }},
      {"replaced",
       [](ViewCache* t) {
         ::rename(t->Path("a/b").c_str(), t->Path("old-b").c_str());
         t->MakeDir("a/b");
         t->MakeDir("a/b/c");
         t->MakeFile("a/b/c/c.com", "cccc");
         t->MakeDir("a/b/c/d");
         t->MakeDir("a/b/e");
         t->MakeFile("a/b/e/e.exe", "e");
         t->SetTime("a", 946684800);  // its times as they were
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    TearDown();
    SetUp();
    ProvableByTimes();
    Lines lines = Walk([&](const std::string& dir) {
      if (dir == "C:\\A\\") change.apply(this);
    });
    EXPECT_EQ(lines, (Lines{"C:\\", "C:\\R.COM 1", "C:\\A\\", "C:\\A\\A.COM 2", "C:\\A\\B\\",
                            "C:\\A\\B\\C\\", "C:\\A\\B\\C\\C.COM 4", "C:\\A\\B\\C\\D\\",
                            "C:\\A\\B\\E\\", "C:\\A\\B\\E\\E.EXE 1"}));
  }
}

// A directory outside every drive and the current directory is read by
// lookups only (an output file named in it), never afresh by a walk, the
// drive survey or the "*.TK!" list. A lookup after the program waited for
// the operator proves the view read before the wait: a listing made there
// meanwhile is found.
TEST_F(ViewCache, ALookupAfterAWaitSeesWhatChangedWhileTheProgramWaited) {
  UseDrives("C=" + Path("a"));
  MakeDir("out");
  ProvableByTimes();
  SetTime("out", 946684800);
  const std::string listing = Path("out") + "/LISTING.TK!";
  EXPECT_LT(DosOpenFile(listing.c_str(), "rb"), 0);
  MakeFile("out/listing.tk!", "first run");  // by another program, while this one waits
  DistrustDirectoryViews();
  int handle = DosOpenFile(listing.c_str(), "rb");
  EXPECT_GE(handle, 0) << "the view read before the wait was trusted";
  if (handle >= 0) DosCloseFile(handle);
}

// Host clocks are coarse (FAT stamps in 2 seconds): a change in the same
// tick as the reading leaves the directory's times as the view holds them.
// So a directory stamped within two seconds before it was read is read
// again after a wait, and one stamped long before is proved by its times.
TEST_F(ViewCache, ADirectoryStampedJustBeforeItWasReadIsReadAgainAfterAWait) {
  MakeDir("out");
  ASSERT_EQ(::chdir(root.c_str()), 0);  // names without a drive start here
  auto found = [] {
    int handle = DosOpenFile("OUT\\LISTING.TK!", "rb");
    if (handle >= 0) DosCloseFile(handle);
    return handle >= 0;
  };
  auto viewOf = [](const std::string& dir) -> DirectoryView* {
    for (CachedView& slot : layer.views.slots)
      if (slot.view && slot.view->hostDir == dir) return slot.view.get();
    return nullptr;
  };
  // The cached view of dir holds its times as they are now, as if read
  // sinceChange seconds after its last change.
  auto readAfter = [&](const std::string& dir, int64_t sinceChange) {
    DirectoryView* view = viewOf(dir);
    struct stat st;
    if (!view || ::stat(dir.c_str(), &st) != 0) return false;
    view->stamp = StampOf(st);
    view->readAt = std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + sinceChange;
    return true;
  };
  EXPECT_FALSE(found());
  MakeFile("out/listing.tk!", "first run");
  ASSERT_TRUE(readAfter(root, 60));
  ASSERT_TRUE(readAfter(Path("out"), 0));  // in the tick of the change, the new file unseen
  DistrustDirectoryViews();
  EXPECT_TRUE(found()) << "a view read within the window was proved by its times";
  ASSERT_TRUE(readAfter(root, 60));
  ASSERT_TRUE(readAfter(Path("out"), 60));
  uint64_t serial = viewOf(Path("out"))->serial;
  DistrustDirectoryViews();
  EXPECT_TRUE(found());
  ASSERT_NE(viewOf(Path("out")), nullptr);
  EXPECT_EQ(viewOf(Path("out"))->serial, serial) << "read again though its times prove it";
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

// A search under way keeps its directory's view while more directories than
// the cache holds are read past it: the least recently used idle view goes.
TEST_F(ViewCache, ASearchUnderWayKeepsItsViewWhenTheCacheIsFull) {
  std::vector<std::string> others;
  for (size_t i = 0; i <= kViewLimit; ++i) {
    others.push_back("x" + std::to_string(i));
    MakeDir("a/" + others.back());
    MakeFile("a/" + others.back() + "/f.com", "f");
  }
  MakeFile("second.com", "s");
  FindRecord root;
  ASSERT_TRUE(DosFindFirst("C:\\*.COM", 0, &root));
  uint64_t reads = layer.views.directoryReads;
  for (const std::string& other : others) {
    std::string pattern = "C:\\A\\" + other + "\\*.*";
    FindRecord record;
    for (bool ok = DosFindFirst(pattern.c_str(), 0, &record); ok; ok = DosFindNext(&record)) {
    }
  }
  EXPECT_GT(layer.views.directoryReads, reads + kViewLimit);
  reads = layer.views.directoryReads;
  ASSERT_TRUE(DosFindNext(&root));
  EXPECT_EQ(layer.views.directoryReads, reads) << "the root was read again";
}
