// DOS paths on image drives that a damaged or hostile disk could send round
// in circles: parts that cannot make a path, entries naming a directory the
// path has passed, names matched whole, and a search made a second time
// before the program waits for the operator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_drive_fixture.h"
#include "images/fat_volume.h"
#include "platform/dos.h"
#include "platform/posix/drive_backend.h"

namespace {

// UTIL gets entries that name itself (SELF, and one of 11 blanks, as a
// "." entry with its dot lost reads) and the root (BACK): a path through
// them, or through an empty part, "." or "..", would pass a directory twice.
TEST_F(ImageDrives, PathsThatWouldPassADirectoryTwiceAreNotPaths) {
  DiskImage image;
  ASSERT_EQ(OpenDiskImage(Path("fd.img"), &image), 0);
  const FatVolume& fat = image.volumes[0].fat;
  std::vector<DosEntry> root;
  ListFatDirectory(fat, 0, &root);
  uint32_t util = 0;
  for (const DosEntry& e : root)
    if (std::strcmp(e.name, "UTIL") == 0) util = e.start;
  ASSERT_NE(util, 0u);
  uint64_t utilBytes = fat.dataOffset + uint64_t{util - 2} * fat.clusterBytes;
  auto entry = [](const char* name, uint32_t cluster) {
    std::string bytes = std::string(name, 11) + '\x10' + std::string(14, '\0');
    return bytes + static_cast<char>(cluster & 0xFF) + static_cast<char>(cluster >> 8) +
           std::string(4, '\0');
  };
  Patch("fd.img", utilBytes + 3 * 32,
        entry("SELF       ", util) + entry("BACK       ", 0) + entry("           ", util));
  UseDrives("A=" + Path("fd.img"));
  EXPECT_EQ(Found("A:\\UTIL\\*.*", 0xFF), ". 10;.. 10;TOOL.EXE 20;SELF 10;BACK 10; 10;");
  // Directories that are no way in: searched, and a file opened there.
  const char* const refused[] = {
      "A:\\UTIL\\SELF\\", "A:\\UTIL\\BACK\\", "A:\\UTIL\\\\",         "A:\\\\UTIL\\",
      "A:\\UTIL\\.\\",    "A:\\UTIL\\..\\",   "A:\\UTIL\\..\\UTIL\\", "A:/UTIL//",
  };
  for (const char* directory : refused) {
    FindRecord record;
    errorNumber = 0;
    EXPECT_FALSE(DosFindFirst((directory + std::string("*.*")).c_str(), 0xFF, &record))
        << directory;
    EXPECT_EQ(errorNumber, kDosErrPathNotFound) << directory;
    EXPECT_EQ(ReadWhole((directory + std::string("TOOL.EXE")).c_str()), "error 3") << directory;
  }
  EXPECT_EQ(ReadWhole("A:\\UTIL\\TOOL.EXE"), "MZ-tool");
  EXPECT_EQ(ReadWhole("A:UTIL/TOOL.EXE"), "MZ-tool");
}

// A typed name matches a stored one whole: BIN is not BINX, made before it.
TEST_F(ImageDrives, NamesAreMatchedWhole) {
  ASSERT_TRUE(
      Run("mformat -i names.img -C -f 1440 :: && mmd -i names.img ::/BINX ::/BIN && "
          "mcopy -i names.img t ::/BINX/X.EXE && mcopy -i names.img r ::/BIN/RUN.EXE"));
  UseDrives("A=" + Path("names.img"));
  EXPECT_EQ(Found("A:\\BIN\\*.*", 0xFF), ". 10;.. 10;RUN.EXE 20;");
  EXPECT_EQ(Found("A:\\BINX\\*.*", 0xFF), ". 10;.. 10;X.EXE 20;");
  EXPECT_EQ(ReadWhole("A:\\BIN\\RUN.EXE"), "read me");
  for (const char* missing : {"A:\\BI\\RUN.EXE", "A:\\BINXY\\X.EXE"})
    EXPECT_EQ(ReadWhole(missing), "error 3") << missing;
  for (const char* missing : {"A:\\BIN\\RUN.EX", "A:\\BIN\\RUN.EXEC", "A:\\BIN\\RU"})
    EXPECT_EQ(ReadWhole(missing), "error 2") << missing;
}

// A FAT32 entry naming the root's cluster (LOOP) names the root, which no
// path enters again.
TEST_F(ImageDrives, AFat32EntryNamingTheRootClusterIsNotEnteredAgain) {
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(Run("mkfs.fat -C -F 32 -s 1 -n ROOTLOOP hd.img 40960 && mcopy -i hd.img t ::/R.EXE"));
  DiskImage image;
  ASSERT_EQ(OpenDiskImage(Path("hd.img"), &image), 0);
  const FatVolume& fat = image.volumes[0].fat;
  ASSERT_EQ(fat.fatBits, 32);
  uint64_t root = fat.dataOffset + uint64_t{fat.rootCluster - 2} * fat.clusterBytes;
  std::string loop = "LOOP       \x10" + std::string(8, '\0');
  loop += static_cast<char>(fat.rootCluster >> 16 & 0xFF);
  loop += static_cast<char>(fat.rootCluster >> 24);
  loop += std::string(4, '\0');
  loop += static_cast<char>(fat.rootCluster & 0xFF);
  loop += static_cast<char>(fat.rootCluster >> 8 & 0xFF);
  loop += std::string(4, '\0');
  Patch("hd.img", root + 2 * 32, loop);  // after the label and R.EXE
  UseDrives("C=" + Path("hd.img"));
  EXPECT_EQ(Found("C:\\*.*", 0xFF), "ROOTLOOP 08;R.EXE 20;LOOP 10;");
  FindRecord record;
  errorNumber = 0;
  EXPECT_FALSE(DosFindFirst("C:\\LOOP\\*.*", 0xFF, &record));
  EXPECT_EQ(errorNumber, kDosErrPathNotFound);
  EXPECT_EQ(ReadWhole("C:\\LOOP\\R.EXE"), "error 3");
}

// A walk searches a directory once for its files and once for its
// subdirectories: the same search again, before the program waits for the
// operator, is a second way into that directory. The root is never reached
// twice, and may be searched at any time.
TEST_F(ImageDrives, ASearchRepeatedBeforeTheProgramWaitsIsRefused) {
  UseDrives("A=" + Path("fd.img"));
  EXPECT_EQ(Found("A:\\UTIL\\*.*", 0xFF), ". 10;.. 10;TOOL.EXE 20;");
  EXPECT_EQ(Found("A:\\UTIL\\*.*", 0x10), ". 10;.. 10;TOOL.EXE 20;");
  EXPECT_EQ(Found("A:\\UTIL\\*.EXE", 0xFF), "TOOL.EXE 20;");
  FindRecord record;
  errorNumber = 0;
  EXPECT_FALSE(DosFindFirst("a:\\util\\*.*", 0xFF, &record));
  EXPECT_EQ(errorNumber, kDosErrPathNotFound);
  EXPECT_EQ(ReadWhole("A:\\UTIL\\TOOL.EXE"), "MZ-tool");  // files open as before
  EXPECT_EQ(Found("A:\\*.*", 0x10), "ZZ.COM 20;README 20;UTIL 10;");
  EXPECT_EQ(Found("A:\\*.*", 0x10), "ZZ.COM 20;README 20;UTIL 10;");
  DistrustDrives();  // as after every key the operator types
  EXPECT_EQ(Found("A:\\UTIL\\*.*", 0xFF), ". 10;.. 10;TOOL.EXE 20;");
}

}  // namespace
