// --hash: every program row of the CSV gets the CRC-32, MD5, SHA-1 and
// SHA-256 of the file's content, read through the drive (a host tree, a
// FAT diskette image made by mtools, the same image in a QCOW2 container
// made by qemu-img), each as Python's zlib, md5sum, sha1sum and sha256sum
// give it; a ZIP member the CRC-32 `unzip -v` shows; a file that cannot be
// read whole is named and its cells stay empty. Whole rows are compared.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "batch_support.h"
#include "common/skip.h"
#include "digest_tools.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;
using e2e::Rows;
using e2e::RunTalvikon;
using e2e::ToolDigests;
using e2e::UnzipCrc;
using test::HaveTool;

class HashE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"python3", "md5sum", "sha1sum", "sha256sum", "zip", "unzip"})
      if (!HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed");
    // A program larger than one read of the program's, one of a few bytes,
    // an empty one, a text that is no program and a ZIP of two programs.
    ASSERT_TRUE(e2e::ShellInUtc(
        work.path(),
        "mkdir -p tree/UTIL && head -c 200000 /dev/urandom > tree/UTIL/BIG.EXE && "
        "printf 'MZ tool' > tree/TOOL.COM && : > tree/EMPTY.BAT && printf text > tree/READ.ME && "
        "touch -d '1994-05-06 07:08:10' tree/* tree/UTIL/* && "
        "zip -q -j -X tree/UTIL/PACK.ZIP tree/UTIL/BIG.EXE tree/TOOL.COM && "
        "(cd tree/UTIL && zip -q -X -fd - BIG.EXE | cat > ../STREAM.ZIP) && "
        "touch -d '1994-05-06 07:08:10' tree/UTIL/PACK.ZIP tree/STREAM.ZIP"));
  }
  Outcome Audit(std::vector<std::string> more, const e2e::Streams& streams = {}) {
    std::vector<std::string> arguments = {"--batch", "--display", "N",       "--id",
                                          "Lab",     "--csv",     "out.csv", "--hash"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunTalvikon(arguments, work, streams);
  }
  e2e::TempDir work;
};

constexpr char kHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path,crc32,md5,sha1,sha256\r\n";

TEST_F(HashE2e, HostFilesAndMembersGetTheDigestsOfTheTools) {
  Outcome run = Audit({"--drives", "C=" + (work / "tree"), "--drive", "C"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::string csv = work.read("out.csv");
  ASSERT_EQ(csv.rfind(kHeader, 0), 0u) << csv;
  const std::string tree = work / "tree";
  const std::string stamp = ",1994-05-06,07:08:10,";
  std::string zipCrcBig = UnzipCrc(tree + "/UTIL/PACK.ZIP", "BIG.EXE");
  std::string zipCrcTool = UnzipCrc(tree + "/UTIL/PACK.ZIP", "TOOL.COM");
  ASSERT_EQ(zipCrcBig.size(), 8u);
  std::vector<std::string> expected = {
      "Lab,<at>,C:,C:\\,EMPTY,BAT,0" + stamp + "---a,," + tree + "/EMPTY.BAT," +
          ToolDigests(tree + "/EMPTY.BAT"),
      "Lab,<at>,C:,C:\\,TOOL,COM,7" + stamp + "---a,," + tree + "/TOOL.COM," +
          ToolDigests(tree + "/TOOL.COM"),
      "Lab,<at>,C:,C:\\UTIL\\,BIG,EXE,200000" + stamp + "---a,," + tree + "/UTIL/BIG.EXE," +
          ToolDigests(tree + "/UTIL/BIG.EXE"),
      "Lab,<at>,C:,C:\\UTIL\\,BIG,EXE,200000" + stamp + "????,C:\\UTIL\\PACK.ZIP," + tree +
          "/UTIL/PACK.ZIP," + zipCrcBig + ",,,",
      "Lab,<at>,C:,C:\\UTIL\\,TOOL,COM,7" + stamp + "????,C:\\UTIL\\PACK.ZIP," + tree +
          "/UTIL/PACK.ZIP," + zipCrcTool + ",,,",
  };
  // Written to a pipe with -fd, the ZIP keeps its member's CRC-32 only in
  // the data descriptor behind the data.
  std::string streamCrc = UnzipCrc(tree + "/STREAM.ZIP", "BIG.EXE");
  ASSERT_EQ(streamCrc, zipCrcBig);
  expected.push_back("Lab,<at>,C:,C:\\,BIG,EXE,200000" + stamp + "????,C:\\STREAM.ZIP," + tree +
                     "/STREAM.ZIP," + streamCrc + ",,,");
  std::vector<std::string> rows = Rows(csv);
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

// The same bytes read from a FAT diskette image and from that image inside a
// QCOW2 container, audited as a diskette series.
TEST_F(HashE2e, FilesInsideImagesAndContainersGetTheDigestsOfTheTools) {
  for (const char* tool : {"mformat", "mcopy", "qemu-img"})
    if (!HaveTool(tool)) SKIP_OR_FAIL(tool << " is not installed");
  const std::string built = TALVIKON_CONTAINER_LIBRARIES;
  if (built.find("libqcow") == std::string::npos) SKIP_WITHOUT_LIBRARY("libqcow");
  ASSERT_TRUE(e2e::ShellInUtc(
      work.path(),
      "mformat -i fat.img -C -f 1440 -v HASHED :: && mmd -i fat.img ::/UTIL && mcopy -m -i "
      "fat.img tree/TOOL.COM ::/ && mcopy -m -i fat.img tree/UTIL/BIG.EXE ::/UTIL/ && "
      "qemu-img convert -O qcow2 fat.img fat.qcow2",
      true));
  Outcome run = Audit({"--drive", "A", "fat.img", "fat.qcow2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string stamp = ",1994-05-06,07:08:10,---a,,";
  std::vector<std::string> expected;
  for (const char* image : {"fat.img", "fat.qcow2"}) {
    expected.push_back("Lab,<at>,A:,A:\\,TOOL,COM,7" + stamp + image + "::\\TOOL.COM," +
                       ToolDigests(work / "tree/TOOL.COM"));
    expected.push_back("Lab,<at>,A:,A:\\UTIL\\,BIG,EXE,200000" + stamp + image +
                       "::\\UTIL\\BIG.EXE," + ToolDigests(work / "tree/UTIL/BIG.EXE"));
  }
  std::vector<std::string> rows = Rows(work.read("out.csv"));
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

// A program whose reading fails part-way (the disk's fault, preloaded) is
// named as a part that could not be read, exit status 1, and its row keeps
// empty digest cells; the others are read.
TEST_F(HashE2e, AFileThatCannotBeReadIsNamedAndItsCellsStayEmpty) {
  const std::string tree = work / "tree";
  e2e::Streams faulty;
  std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
  faulty.env = {{"LD_PRELOAD", TALVIKON_READ_FAULTS},
                {"ASAN_OPTIONS", sanitizer + ":verify_asan_link_order=0"},
                {"TALVIKON_FAULT_PATH", tree + "/UTIL/BIG.EXE"},
                {"TALVIKON_FAULT_OFFSET", "100000"}};
  Outcome run = Audit({"--drives", "C=" + tree, "--drive", "C", "--no-explode"}, faulty);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "talvikon: C:\\UTIL\\BIG.EXE (" + tree + "/UTIL/BIG.EXE): Input/output error\n");
  const std::string stamp = ",1994-05-06,07:08:10,---a,,";
  std::vector<std::string> expected = {
      "Lab,<at>,C:,C:\\,EMPTY,BAT,0" + stamp + tree + "/EMPTY.BAT," +
          ToolDigests(tree + "/EMPTY.BAT"),
      "Lab,<at>,C:,C:\\,TOOL,COM,7" + stamp + tree + "/TOOL.COM," + ToolDigests(tree + "/TOOL.COM"),
      "Lab,<at>,C:,C:\\UTIL\\,BIG,EXE,200000" + stamp + tree + "/UTIL/BIG.EXE,,,,",
  };
  std::vector<std::string> rows = Rows(work.read("out.csv"));
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

// Without --hash nothing changes: the header and rows of before.
TEST_F(HashE2e, WithoutHashTheRowsHaveTheirColumnsOfBefore) {
  const std::string tree = work / "tree";
  Outcome run = RunTalvikon({"--batch", "--display", "N", "--id", "Lab", "--csv", "out.csv",
                             "--drives", "C=" + tree, "--drive", "C", "--no-explode"},
                            work);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string header =
      "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
      "host_path\r\n";
  std::string csv = work.read("out.csv");
  EXPECT_EQ(csv.substr(0, header.size()), header);
  const std::string stamp = ",1994-05-06,07:08:10,---a,,";
  std::vector<std::string> expected = {
      "Lab,<at>,C:,C:\\,EMPTY,BAT,0" + stamp + tree + "/EMPTY.BAT",
      "Lab,<at>,C:,C:\\,TOOL,COM,7" + stamp + tree + "/TOOL.COM",
      "Lab,<at>,C:,C:\\UTIL\\,BIG,EXE,200000" + stamp + tree + "/UTIL/BIG.EXE",
  };
  std::vector<std::string> rows = Rows(csv);
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
}

}  // namespace
