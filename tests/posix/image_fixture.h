// Disk images made by real tools (mtools, mkfs.fat, sfdisk, genisoimage) in
// a temporary directory, for the tests of the image readers and the image
// drives. Commands run with TZ=UTC and MTOOLS_SKIP_CHECK=1 in that directory;
// a test whose tool is missing is skipped.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/scratch.h"
#include "common/skip.h"
#include "images/disk_image.h"
#include "platform/posix/imagefs/image_bytes.h"

class ImageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch = std::make_unique<test::TempDir>("talvikon-image");
    dir = scratch->path();
  }
  void TearDown() override { scratch.reset(); }
  // Runs a shell command in the fixture directory; false when it fails.
  bool Run(const std::string& command) const { return test::ShellInUtc(dir, command, true); }
  std::string Output(const std::string& command) const {
    return test::ShellOutput(dir, command + " 2>/dev/null");
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  std::string ReadHost(const std::string& name) const {
    std::string text;
    FILE* file = std::fopen(Path(name).c_str(), "rb");
    if (!file) return text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
  }
  void WriteHost(const std::string& name, const std::string& bytes) const {
    FILE* file = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // Overwrites bytes of a file in place.
  void Patch(const std::string& name, uint64_t offset, const std::string& bytes) const {
    FILE* file = std::fopen(Path(name).c_str(), "r+b");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fseek(file, static_cast<long>(offset), SEEK_SET), 0);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  // The "bytes free" figure of mdir for an image (image@@offset for a partition).
  uint64_t MdirBytesFree(const std::string& name) const {
    std::string text = Output("mdir -a -i " + name + " ::/ | grep 'bytes free'");
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    return digits.empty() ? UINT64_MAX : std::stoull(digits);
  }
  // The partition numbers `sfdisk -d` gives a disk image, by first sector:
  // "hd.img5 : start=       20480, size=..." gives {20480, 5}.
  std::map<uint64_t, int> SfdiskNumbers(const std::string& name) const {
    std::map<uint64_t, int> numbers;
    std::istringstream dump(Output("sfdisk -d " + name));
    for (std::string line; std::getline(dump, line);) {
      size_t colon = line.find(" : start=");
      if (colon == std::string::npos) continue;
      size_t digits = line.find_last_not_of("0123456789", colon - 1) + 1;
      numbers[std::stoull(line.substr(colon + 9))] = std::stoi(line.substr(digits, colon - digits));
    }
    return numbers;
  }
  std::unique_ptr<test::TempDir> scratch;
  std::string dir;
};

#define REQUIRE_TOOL(tool) \
  if (!test::HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed")

// "NAME     EXT        SIZE YYYY-MM-DD HH:MM" for an entry, in mdir's columns
// (hours not padded, as mdir prints them), "<DIR>" for directories.
inline std::string MdirLine(const DosEntry& e) {
  std::string name = e.name, base = name, ext;
  size_t dot = name.find('.');
  if (dot != std::string::npos && name != "." && name != "..") {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  char size[16];
  if (e.attribute & 0x10)
    std::snprintf(size, sizeof size, "    <DIR>");
  else
    std::snprintf(size, sizeof size, "%9u", e.size);
  char line[80];
  std::snprintf(line, sizeof line, "%-8s %-3s %s %04d-%02d-%02d %2d:%02d", base.c_str(),
                ext.c_str(), size, 1980 + (e.date >> 9), (e.date >> 5) & 15, e.date & 31,
                e.time >> 11, (e.time >> 5) & 63);
  return line;
}

// The entry lines of `mdir -a` output in the same form.
inline std::vector<std::string> MdirLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.size() < 40 || line[0] == ' ' || line.compare(0, 9, "Directory") == 0) continue;
    // "HELLO    TXT         6 2020-03-04   5:06  long name": 8 + 1 + 3, size
    // right-aligned to column 21, date, time right-aligned to column 39.
    std::string base = line.substr(0, 8), ext = line.substr(9, 3);
    std::string size = line.substr(13, 9), date = line.substr(23, 10), time = line.substr(34, 6);
    while (!size.empty() && size[0] == ' ') size.erase(0, 1);
    while (!size.empty() && size.back() == ' ') size.pop_back();
    char out[80];
    std::snprintf(out, sizeof out, "%s %s %9s %s %s", base.c_str(), ext.c_str(), size.c_str(),
                  date.c_str(), time.c_str() + 1);
    lines.push_back(out);
  }
  return lines;
}
