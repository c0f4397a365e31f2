// Deep trees: a chain far deeper than the 63 levels that once cost the walk
// its later siblings is walked whole, on a host drive and on a FAT image;
// a tree deeper than the walk's paths hold is walked as deep as they
// reach, and the first directory beyond is named on standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/skip.h"
#include "e2e_support.h"

namespace {

struct Outcome {
  int status = -1;
  std::string err;
  std::string listing;
};

Outcome Audit(const std::string& map, const e2e::TempDir& work) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(work.path().c_str()) != 0) _exit(126);
    int in = open("/dev/null", O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    int err = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setenv("TZ", "UTC", 1);
    execl(TALVIKON_BINARY, TALVIKON_BINARY, "--batch", "--drives", map.c_str(), "--drive", "C",
          "--id", "Deep", "--output", "DEEP.TK!", "--overwrite", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, work.read(".stderr"),
          work.read("DEEP.TK!")};
}

// "NAME     EXT C:\DIR\" for each entry line, sorted.
std::vector<std::string> Entries(const std::string& listing) {
  std::vector<std::string> entries;
  for (const std::string& line : e2e::ListingLines(listing))
    if (e2e::IsEntryLine(line)) entries.push_back(line.substr(0, 12) + " " + line.substr(50));
  std::sort(entries.begin(), entries.end());
  return entries;
}

// Makes a chain of `levels` directories named `name` below dir, each
// holding the files named, with Python's *at calls: the paths outgrow what
// the host takes in one call.
bool MakeChain(const std::string& dir, const std::string& name, int levels,
               const std::vector<std::string>& files) {
  std::string touch;
  for (const std::string& file : files)
    touch += "os.close(os.open('" + file + "', os.O_CREAT | os.O_WRONLY, dir_fd=fd)); ";
  std::string script = "import os\nfd = os.open('.', os.O_RDONLY)\nfor level in range(" +
                       std::to_string(levels) + "):\n    os.mkdir('" + name +
                       "', dir_fd=fd)\n    up = fd\n    fd = os.open('" + name +
                       "', os.O_RDONLY, dir_fd=up)\n    os.close(up)\n    " + touch + "\n";
  return e2e::ShellInUtc(dir, "python3 -c \"" + script + "\"");
}

class DeepTreeE2e : public ::testing::Test {
 protected:
  // Trees deeper than PATH_MAX are removed by rm, which walks them by
  // descriptors.
  void TearDown() override {
    [[maybe_unused]] int removed =
        std::system(("rm -rf '" + drive.path() + "'/* 2>/dev/null").c_str());
  }
  e2e::TempDir drive;
  e2e::TempDir work;
};

// 200 levels of D, each with a sibling S holding S.COM after it: every S
// is walked, the last top-level directory too.
TEST_F(DeepTreeE2e, AChainHundredsOfLevelsDeepKeepsEveryLaterSibling) {
  std::string script =
      "import os\nfd = os.open('DEEP', os.O_RDONLY)\nfor level in range(200):\n"
      "    os.mkdir('D', dir_fd=fd)\n    os.mkdir('S', dir_fd=fd)\n"
      "    os.close(os.open('S/S.COM', os.O_CREAT | os.O_WRONLY, dir_fd=fd))\n"
      "    up = fd\n    fd = os.open('D', os.O_RDONLY, dir_fd=up)\n    os.close(up)\n";
  drive.write("A.COM");
  drive.write("ZZZ/Z.COM");
  drive.mkdir("DEEP");
  ASSERT_TRUE(e2e::ShellInUtc(drive.path(), "python3 -c \"" + script + "\""));
  std::vector<std::string> expected = {"A        COM C:\\", "Z        COM C:\\ZZZ\\"};
  std::string level = "C:\\DEEP\\";
  for (int i = 0; i < 200; ++i, level += "D\\") expected.push_back("S        COM " + level + "S\\");
  std::sort(expected.begin(), expected.end());
  Outcome run = Audit("C=" + drive.path(), work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Entries(run.listing), expected);
}

// The same on a FAT image made by mtools: 100 levels, a sibling after each.
TEST_F(DeepTreeE2e, AChainOnAnImageKeepsEveryLaterSibling) {
  if (!test::HaveTool("mmd mkfs.fat")) SKIP_OR_FAIL("mtools or mkfs.fat missing");
  std::string commands = "truncate -s 20M hd.img && mkfs.fat -F 16 -s 4 hd.img && : > S.COM";
  std::vector<std::string> expected;
  std::string path = "", dos = "C:\\";
  for (int i = 0; i < 100; ++i) {
    commands += " && mmd -i hd.img ::" + path + "/S ::" + path +
                "/D && mcopy -i hd.img S.COM ::" + path + "/S/";
    expected.push_back("S        COM " + dos + "S\\");
    path += "/D";
    dos += "D\\";
  }
  ASSERT_TRUE(e2e::ShellInUtc(drive.path(), commands, true));
  std::sort(expected.begin(), expected.end());
  Outcome run = Audit("C=" + (drive / "hd.img"), work);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Entries(run.listing), expected);
}

// 600 levels of "abcdefghij" (ABCDEF~1 to DOS), P.COM in each: the levels
// whose DOS path, with the search pattern behind it, fits the walk's 4,096
// bytes are listed (454 of them, the deepest 80 beyond the host's PATH_MAX);
// the first beyond is named with its host path, and the run ends with
// status 1.
TEST_F(DeepTreeE2e, ATreeDeeperThanThePathsIsNamedWhereTheWalkStops) {
  ASSERT_TRUE(MakeChain(drive.path(), "abcdefghij", 600, {"P.COM"}));
  std::vector<std::string> expected;
  std::string dos = "C:\\", host = drive.path();
  for (int level = 1; level <= 455; ++level) {
    dos += "ABCDEF~1\\";
    host += "/abcdefghij";
    if (dos.size() + 3 < 4096) expected.push_back("P        COM " + dos);
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(expected.size(), 454u);
  Outcome run = Audit("C=" + drive.path(), work);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "talvikon: " + dos + " (" + host + "): path too long to walk (over 4092 characters)\n");
  EXPECT_EQ(Entries(run.listing), expected);
}

}  // namespace
