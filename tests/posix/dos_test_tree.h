// A temporary directory tree for the tests of the Linux drive, directory
// search and file services: drive C: is its root through TALVIKON_DRIVES,
// and every test starts with no cached views or searches.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "common/scratch.h"
#include "platform/dos.h"
#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/layer_state.h"
#include "platform/posix/posix_internal.h"

// Tests act on one scratch tree from two sides: host calls create, stamp and read back files under
// root, while Found and Names list the same tree through DosFindFirst and DosFindNext. SetUp must
// run before anything else, because root and the drive map come from it, so a subclass that
// overrides it calls this one first. TearDown undoes the setup and leaves the tree before giving
// it up.
class DosTree : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<test::TempDir>();
    root = scratch->path();
    ASSERT_NE(::getcwd(startDir, sizeof startDir), nullptr);
    UseDrives("C=" + root);
  }
  void TearDown() override {
    PosixCloseAllFiles();
    // A test may have changed into the tree, so the process steps out before scratch lets go of
    // it.
    ASSERT_EQ(::chdir(startDir), 0);
    ::unsetenv("TALVIKON_DRIVES");
    PosixResetLayer();
    scratch.reset();
  }
  // The variable is set first, so that the load after the reset finds the new map. A test may call
  // this again midway to replace the map, say to add a label.
  void UseDrives(const std::string& map) {
    ::setenv("TALVIKON_DRIVES", map.c_str(), 1);
    PosixResetLayer();
    PosixLoadDriveMap();
  }
  std::string Path(const std::string& relative) const { return root + "/" + relative; }
  void MakeDir(const std::string& relative) { ASSERT_EQ(::mkdir(Path(relative).c_str(), 0755), 0); }
  // An existing file is truncated, so a second call replaces its content. The parent directory
  // must exist.
  void MakeFile(const std::string& relative, const std::string& content = "x") {
    FILE* file = std::fopen(Path(relative).c_str(), "wb");
    ASSERT_NE(file, nullptr) << relative;
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
  }
  void SetTime(const std::string& relative, time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    // Without following links, a symlink gets the stamp itself and its target keeps its own.
    ASSERT_EQ(::utimensat(AT_FDCWD, Path(relative).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  std::string ReadHostFile(const std::string& relative) const {
    std::string text;
    FILE* file = std::fopen(Path(relative).c_str(), "rb");
    // A marker instead of an empty string lets a comparison tell a missing file from an empty one.
    if (!file) return "(missing)";
    int c;
    while ((c = std::fgetc(file)) != EOF) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }
  // One line per entry found: name, attribute, size.
  static std::string Line(const FindRecord& r) {
    char line[64];
    // The name is padded to 12 columns, the longest 8.3 name, so A.TXT gets seven blanks before
    // the separating one.
    std::snprintf(line, sizeof line, "%-12s %02X %llu", r.name, r.attribute,
                  static_cast<unsigned long long>(r.size));
    return line;
  }
  static std::vector<std::string> Found(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> lines;
    FindRecord record;
    for (bool ok = DosFindFirst(pattern.c_str(), mask, &record); ok; ok = DosFindNext(&record))
      lines.push_back(Line(record));
    return lines;
  }
  static std::vector<std::string> Names(const std::string& pattern, uint8_t mask) {
    std::vector<std::string> names;
    FindRecord record;
    for (bool ok = DosFindFirst(pattern.c_str(), mask, &record); ok; ok = DosFindNext(&record))
      names.push_back(record.name);
    return names;
  }

  std::unique_ptr<test::TempDir> scratch;
  std::string root;
  char startDir[PATH_MAX];
};
