// Shared set-up for the tests of the content digests and the known-software
// sources: a temporary directory removed at the end, files written into it,
// and shell commands run in it (in UTC, no standard input) whose output is
// the expected value.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/scratch.h"
#include "common/skip.h"

class IdentifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<test::TempDir>("talvikon-identify");
    dir = scratch->path();
  }
  void TearDown() override { scratch.reset(); }
  std::string Path(const std::string& relative) const { return dir + "/" + relative; }
  void Write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::path file = Path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Standard output of a command run in the directory, without its last line
  // feed; "" with ok false when it failed.
  std::string Shell(const std::string& command, bool* ok = nullptr) const {
    bool succeeded = false;
    std::string out = test::ShellOutput(dir, command, &succeeded);
    if (ok) *ok = succeeded;
    if (!succeeded) return "";
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // A shell word of any text.
  static std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }
  // A hash tool's digest of a file in the directory ("sha1sum", "md5sum"...).
  std::string ToolDigest(const std::string& tool, const std::string& relative) const {
    std::string out = Shell(tool + " '" + relative + "'");
    return out.substr(0, out.find(' '));
  }
  // zlib's CRC-32 of a file as Python computes it, 8 lower-case digits.
  std::string PythonCrc32(const std::string& relative) const {
    return Shell(
        "python3 -c 'import sys, zlib; print(\"%08x\" % zlib.crc32(open(sys.argv[1], "
        "\"rb\").read()))' '" +
        relative + "'");
  }

  std::unique_ptr<test::TempDir> scratch;
  std::string dir;
};

#define REQUIRE_TOOLS(...)               \
  for (const char* tool : {__VA_ARGS__}) \
    if (!test::HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed")
