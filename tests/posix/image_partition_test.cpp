// Partitioned hard-disk images: DOS partitions in DOS's letter order, from
// a disk that sfdisk and mkfs.fat made (FAT16 primary, FAT32 and FAT12
// logical drives, a hidden partition, a second primary), the order rule on
// a table of cases, and partition tables that loop or lie.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "image_fixture.h"
#include "images/partition_table.h"

namespace {

class PartitionImage : public ImageFixture {};

// A FAT16 primary, an extended partition with FAT32, FAT12 and FAT16
// logical drives, a hidden FAT16 primary and a second FAT16 primary.
const char kDiskTable[] =
    "label: dos\\n"
    "start=2048, size=32768, type=6\\n"
    "start=34816, size=131072, type=5\\n"
    "start=165888, size=8192, type=16\\n"
    "start=174080, size=16384, type=4\\n"
    "start=36864, size=86016, type=c\\n"
    "start=124928, size=8192, type=1\\n"
    "start=135168, size=8192, type=6\\n";

TEST_F(PartitionImage, DosPartitionsComeInDosLetterOrderWithTheirOwnVolumes) {
  REQUIRE_TOOL("sfdisk");
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(Run(std::string("truncate -s 100M hd.img && printf '") + kDiskTable +
                  "' | sfdisk hd.img && "
                  "mkfs.fat -F 16 -n PRIMARY --offset 2048 hd.img 16384 && "
                  "mkfs.fat -F 32 -s 1 -n LOGICAL32 --offset 36864 hd.img 43008 && "
                  "mkfs.fat -F 12 -n LOGICAL12 --offset 124928 hd.img 4096 && "
                  "mkfs.fat -F 16 -s 1 -n LOGICAL3 --offset 135168 hd.img 4096 && "
                  "mkfs.fat -F 16 -s 1 -n HIDDEN --offset 165888 hd.img 4096 && "
                  "mkfs.fat -F 16 -s 1 -n SECOND --offset 174080 hd.img 8192 && echo hi > f && "
                  "mcopy -i hd.img@@$((36864*512)) f ::/IN32.TXT"));
  DiskImage image;
  ASSERT_EQ(OpenDiskImage(Path("hd.img"), &image), 0);
  ASSERT_EQ(image.kind, ImageKind::kPartitionedDisk);
  // Each next EBR is addressed from the extended partition's start: the
  // third logical drive is found only so.
  const char* labels[] = {"PRIMARY", "LOGICAL32", "LOGICAL12", "LOGICAL3", "SECOND"};
  const int bits[] = {16, 32, 12, 16, 16};
  const uint64_t starts[] = {2048, 36864, 124928, 135168, 174080};
  std::map<uint64_t, int> numbers = SfdiskNumbers("hd.img");
  ASSERT_EQ(image.volumes.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(labels[i]);
    ASSERT_EQ(image.volumes[i].format, VolumeFormat::kFat);
    EXPECT_EQ(image.volumes[i].fat.fatBits, bits[i]);
    EXPECT_EQ(image.volumes[i].fat.start, starts[i] * 512);
    EXPECT_EQ(image.volumes[i].partition, numbers[starts[i]]);
    std::vector<DosEntry> root;
    ListVolumeDirectory(image.volumes[i], {}, &root);
    ASSERT_FALSE(root.empty());
    // mkfs.fat cuts the label into the 8.3 form of a directory entry.
    std::string label = labels[i];
    if (label.size() > 8) label.insert(8, ".");
    EXPECT_EQ(root[0].name, label);
    DiskFreeSpace space = VolumeFreeSpace(image.volumes[i]);
    EXPECT_EQ(uint64_t{space.freeClusters} * space.sectorsPerCluster * space.bytesPerSector,
              MdirBytesFree("hd.img@@" + std::to_string(starts[i] * 512)));
  }
  std::vector<DosEntry> root;
  ListVolumeDirectory(image.volumes[1], {}, &root);
  ASSERT_EQ(root.size(), 2u);
  EXPECT_STREQ(root[1].name, "IN32.TXT");
}

// A table with a 05h and a 0Fh entry (sfdisk makes one extended partition:
// the third entry's type is patched, and an EBR that sfdisk wrote for a
// small disk put in its first sector). DOS follows the first only.
TEST_F(PartitionImage, ASecondExtendedEntryIsNotFollowed) {
  REQUIRE_TOOL("sfdisk");
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(
      Run("truncate -s 32M hd.img && printf 'label: dos\\nstart=2048, size=16384, type=6\\n"
          "start=18432, size=20480, type=5\\nstart=40960, size=20480, type=6\\n"
          "start=20480, size=8192, type=6\\n' | sfdisk hd.img && truncate -s 10M ebr.img && "
          "printf 'label: dos\\nstart=2048, size=8192, type=6\\n' | sfdisk ebr.img && "
          "dd if=ebr.img of=hd.img bs=512 seek=40960 count=1 conv=notrunc && "
          "printf '\\017' | dd of=hd.img bs=1 seek=$((0x1BE + 2 * 16 + 4)) conv=notrunc && "
          "mkfs.fat -F 12 -n FIRST --offset 2048 hd.img 4096 && "
          "mkfs.fat -F 12 -n INFIRST --offset 20480 hd.img 4096 && "
          "mkfs.fat -F 12 -n INSECOND --offset 43008 hd.img 4096"));
  // The logical drive is there (mmls follows every chain); sfdisk, like
  // DOS, ignores the second extended partition.
  REQUIRE_TOOL("mmls");
  ASSERT_NE(Output("mmls hd.img").find("0000043008   0000051199   0000008192   DOS FAT"),
            std::string::npos);
  EXPECT_EQ(SfdiskNumbers("hd.img").count(43008), 0u);
  DiskImage image;
  ASSERT_EQ(OpenDiskImage(Path("hd.img"), &image), 0);
  std::string labels;
  for (const ImageVolume& volume : image.volumes) {
    std::vector<DosEntry> root;
    ListVolumeDirectory(volume, {}, &root);
    labels += (root.empty() ? "?" : root[0].name) + std::string(";");
  }
  EXPECT_EQ(labels, "FIRST;INFIRST;");
}

DiskPartition Primary(uint8_t type, uint64_t first) { return {type, first, 100, false, 1}; }
DiskPartition Logical(uint8_t type, uint64_t first) { return {type, first, 100, true, 5}; }

struct OrderCase {
  std::vector<DiskPartition> primaries, logicals;
  std::vector<uint64_t> order;  // first sectors in letter order
};

TEST(PartitionOrder, FirstPrimaryThenLogicalsThenOtherPrimaries) {
  const OrderCase cases[] = {
      {{Primary(6, 10)}, {}, {10}},
      {{Primary(6, 10), Primary(0x0B, 20)}, {}, {10, 20}},
      {{Primary(6, 10)}, {Logical(0x0C, 50), Logical(1, 60)}, {10, 50, 60}},
      {{Primary(6, 10), Primary(4, 20), Primary(0x0E, 30)}, {Logical(0x0B, 50)}, {10, 50, 20, 30}},
      {{}, {Logical(6, 50), Logical(6, 70)}, {50, 70}},
      {{}, {}, {}},
  };
  for (const OrderCase& c : cases) {
    std::vector<uint64_t> got;
    for (const DiskPartition& p : DosLetterOrder(c.primaries, c.logicals))
      got.push_back(p.firstSector);
    EXPECT_EQ(got, c.order);
  }
}

// A disk in memory: table sectors written by hand.
struct MemoryDisk {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(64 * 512, 0);
  void Entry(uint64_t sector, int slot, uint8_t type, uint32_t first, uint32_t count) {
    uint8_t* e = bytes.data() + sector * 512 + 0x1BE + 16 * slot;
    e[4] = type;
    for (int i = 0; i < 4; ++i) e[8 + i] = static_cast<uint8_t>(first >> (8 * i));
    for (int i = 0; i < 4; ++i) e[12 + i] = static_cast<uint8_t>(count >> (8 * i));
    bytes[sector * 512 + 510] = 0x55;
    bytes[sector * 512 + 511] = 0xAA;
  }
  std::vector<uint64_t> Order() {
    ImageSource source;
    UseImageMemory(bytes.data(), bytes.size(), &source);
    std::vector<DiskPartition> order;
    ReadPartitionTable(&source, &order);
    std::vector<uint64_t> firsts;
    for (const DiskPartition& p : order) firsts.push_back(p.firstSector);
    return firsts;
  }
};

// Each type as the only primary entry, over sectors 1-40, where an EBR
// holds a FAT16 logical drive at sector 2: a DOS type gets a letter, an
// extended type (DOS's own, not Linux's 85h) gets its logical drive one.
TEST(PartitionChain, OnlyDosTypesGetLettersAndOnlyDosExtendedTypesAreFollowed) {
  struct Case {
    uint8_t type;
    std::vector<uint64_t> order;
  };
  const Case cases[] = {
      {0x01, {1}}, {0x04, {1}}, {0x06, {1}}, {0x0B, {1}}, {0x0C, {1}}, {0x0E, {1}}, {0x05, {2}},
      {0x0F, {2}}, {0x85, {}},  {0x00, {}},  {0x02, {}},  {0x07, {}},  {0x11, {}},  {0x12, {}},
      {0x14, {}},  {0x16, {}},  {0x1B, {}},  {0x1C, {}},  {0x1E, {}},  {0x27, {}},  {0x82, {}},
      {0x83, {}},  {0x8E, {}},  {0xA5, {}},  {0xEE, {}},  {0xEF, {}},
  };
  for (const Case& c : cases) {
    MemoryDisk disk;
    disk.Entry(0, 0, c.type, 1, 40);
    disk.Entry(1, 0, 0x06, 1, 4);
    EXPECT_EQ(disk.Order(), c.order) << std::hex << int{c.type};
  }
}

TEST(PartitionChain, ALoopingChainGivesEachLogicalDriveOnce) {
  MemoryDisk disk;
  disk.Entry(0, 0, 0x06, 1, 4);
  disk.Entry(0, 1, 0x05, 10, 40);
  // EBR at 10: a drive at 11, next EBR at 10 + 10 = 20; EBR at 20: a drive
  // at 21, next EBR back at 10.
  disk.Entry(10, 0, 0x06, 1, 4);
  disk.Entry(10, 1, 0x05, 10, 10);
  disk.Entry(20, 0, 0x0B, 1, 4);
  disk.Entry(20, 1, 0x05, 0 + 0, 0);
  EXPECT_EQ(disk.Order(), (std::vector<uint64_t>{1, 11, 21}));
  disk.Entry(20, 1, 0x05, 0xFFFFFFFF, 10);  // far past the image
  EXPECT_EQ(disk.Order(), (std::vector<uint64_t>{1, 11, 21}));
  // The first EBR links to itself.
  disk.Entry(10, 1, 0x0F, 0, 10);
  EXPECT_EQ(disk.Order(), (std::vector<uint64_t>{1, 11}));
  disk.Entry(20, 1, 0x05, 10, 10);
  disk.Entry(10, 1, 0x05, 10, 10);  // 10 -> 20 -> 10
  EXPECT_EQ(disk.Order(), (std::vector<uint64_t>{1, 11, 21}));
}

TEST(PartitionChain, HiddenTypesAndEmptyEntriesGetNoLetter) {
  MemoryDisk disk;
  disk.Entry(0, 0, 0x16, 1, 4);  // hidden FAT16
  disk.Entry(0, 1, 0x06, 5, 0);  // no sectors
  disk.Entry(0, 2, 0x83, 9, 4);  // Linux
  disk.Entry(0, 3, 0x0E, 13, 4);
  EXPECT_EQ(disk.Order(), (std::vector<uint64_t>{13}));
  disk.Entry(0, 3, 0x07, 13, 4);  // NTFS: no DOS partition at all
  EXPECT_TRUE(disk.Order().empty());
}

TEST(PartitionChain, NoMarkOrABadStatusByteIsNoTable) {
  MemoryDisk disk;
  disk.Entry(0, 0, 0x06, 1, 4);
  EXPECT_EQ(disk.Order().size(), 1u);
  disk.bytes[0x1BE] = 0x12;
  EXPECT_TRUE(disk.Order().empty());
  disk.bytes[0x1BE] = 0x80;
  disk.bytes[511] = 0;
  EXPECT_TRUE(disk.Order().empty());
}

}  // namespace
