// The image readers beside The Sleuth Kit (fls, mmls), an independent
// reader of the same structures: every allocated file and directory of a
// FAT16 and a FAT32 image, with its size, in the same order, and the same
// DOS partitions of a partitioned disk. Only what both readers show alike is
// compared: The Sleuth Kit converts dates and drops attribute bits.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/skip.h"
#include "image_fixture.h"
#include "images/partition_table.h"

namespace {

class SleuthKitOracle : public ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    if (!test::HaveTool("fls") || !test::HaveTool("mcopy"))
      SKIP_OR_FAIL("sleuthkit and mtools are needed");
  }
};

// "PATH SIZE" of every file and "PATH/" of every directory below key, depth
// first in on-disk order, as fls -r -p walks (no label, no "." or "..").
void Walk(const ImageVolume& volume, VolumeDirectory directory, const std::string& prefix,
          std::vector<std::string>* out) {
  std::vector<DosEntry> entries;
  ListVolumeDirectory(volume, directory, &entries);
  for (const DosEntry& e : entries) {
    std::string name = e.name;
    if ((e.attribute & kAttrLabel) || name == "." || name == "..") continue;
    if (e.attribute & kAttrDirectory) {
      out->push_back(prefix + name + "/");
      Walk(volume, DirectoryOf(volume, e), prefix + name + "/", out);
    } else {
      out->push_back(prefix + name + " " + std::to_string(e.size));
    }
  }
}

// The same from `fls -r -p -l`: allocated entries only (deleted ones carry
// a '*'), without the label and the virtual $MBR, $FAT1... entries.
std::vector<std::string> FlsLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    if (fields.size() < 7) continue;
    const std::string& type = fields[0];
    if (type.find('*') != std::string::npos ||
        fields[1].find("(Volume Label Entry)") != std::string::npos)
      continue;
    if (type.compare(0, 3, "d/d") == 0)
      lines.push_back(fields[1] + "/");
    else if (type.compare(0, 3, "r/r") == 0)
      lines.push_back(fields[1] + " " + fields[6]);
  }
  return lines;
}

constexpr char kTree[] =
    "mkdir -p tree/DOS/SUB tree/GAMES && printf 'MZ-edit' > tree/DOS/EDIT.COM && "
    "head -c 70000 /dev/zero > tree/DOS/SUB/BIG.EXE && printf x > tree/DOS/SUB/ONE.BAT && "
    "printf 'read me' > tree/README.TXT && head -c 3000 /dev/zero > tree/GAMES/TETRIS.EXE && "
    "printf z > tree/ZZ.SYS";

TEST_F(SleuthKitOracle, Fat16AndFat32ListTheSameEntriesAndSizesInTheSameOrder) {
  REQUIRE_TOOL("mkfs.fat");
  for (const char* format : {"-F 16 -s 4", "-F 32 -s 1"}) {
    SCOPED_TRACE(format);
    ASSERT_TRUE(Run(std::string("rm -rf tree hd.img && ") + kTree + " && mkfs.fat -C " + format +
                    " -n ORACLE hd.img 40960 && mcopy -s -i hd.img tree/* ::/ && "
                    "mdel -i hd.img ::/ZZ.SYS && mattrib -i hd.img +h ::/GAMES"));
    DiskImage image;
    ASSERT_EQ(OpenDiskImage(Path("hd.img"), &image), 0);
    ASSERT_EQ(image.volumes.size(), 1u);
    std::vector<std::string> ours;
    Walk(image.volumes[0], {}, "", &ours);
    std::vector<std::string> theirs = FlsLines(Output("fls -r -p -l hd.img"));
    EXPECT_EQ(ours.size(), 8u);
    EXPECT_EQ(ours, theirs);
  }
}

// Every row of mmls's table that carries a type, in its order, with the
// drive the reader gives it: the DOS partitions get one, the extended
// partition, the chain's links and the hidden FAT16 none.
TEST_F(SleuthKitOracle, PartitionedDiskHasADriveForEachDosPartitionMmlsFinds) {
  REQUIRE_TOOL("sfdisk");
  REQUIRE_TOOL("mmls");
  ASSERT_TRUE(
      Run("truncate -s 100M hd.img && printf 'label: dos\\nstart=2048, size=32768, type=6\\n"
          "start=34816, size=131072, type=5\\nstart=165888, size=8192, type=16\\n"
          "start=174080, size=16384, type=4\\nstart=36864, size=86016, type=c\\n"
          "start=124928, size=8192, type=1\\n' | sfdisk hd.img"));
  auto source = std::make_unique<ImageSource>();
  ASSERT_EQ(OpenImageFile(Path("hd.img"), source.get()), 0);
  std::vector<DiskPartition> partitions;
  ASSERT_TRUE(ReadPartitionTable(source.get(), &partitions));
  CloseImage(source.get());
  auto lettered = [&](uint64_t start, uint64_t length) {
    for (const DiskPartition& p : partitions)
      if (p.firstSector == start && p.sectorCount == length) return true;
    return false;
  };
  // "002:  000:000   0000002048   0000034815   0000032768   DOS FAT16 (0x06)"
  std::vector<std::string> rows;
  std::istringstream in(Output("mmls hd.img"));
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string slot, owner, start, end, length;
    fields >> slot >> owner >> start >> end >> length;
    size_t type = line.find("(0x");
    if (type == std::string::npos) continue;
    uint64_t first = std::stoull(start), count = std::stoull(length);
    rows.push_back(std::to_string(first) + "+" + std::to_string(count) + " " +
                   line.substr(type + 3, 2) + (lettered(first, count) ? " drive" : " -"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"2048+32768 06 drive", "34816+131072 05 -",
                                            "36864+86016 0c drive", "122880+10240 05 -",
                                            "124928+8192 01 drive", "165888+8192 16 -",
                                            "174080+16384 04 drive"}));
  EXPECT_EQ(partitions.size(), 4u);
}

}  // namespace
