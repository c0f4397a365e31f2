// Damaged FAT images that must give what can be read and never hang: cut
// short, chains that loop, garbage in the root, hostile geometry.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_fat_fixture.h"

namespace {

TEST_F(FatImage, TruncatedImageGivesTheEntriesThatCanBeRead) {
  REQUIRE_TOOL("mcopy");
  ASSERT_TRUE(
      Run("mformat -i fd.img -C -f 1440 :: && head -c 20000 /dev/zero > z && "
          "mcopy -i fd.img z ::/A.ZIP && mcopy -i fd.img z ::/B.ZIP"));
  Open("fd.img");
  // The FAT comes before the cuts: the free space mdir gives the whole image.
  uint64_t free = MdirBytesFree("fd.img");
  uint64_t cut = Volume().dataOffset + 512 * 10;  // inside A.ZIP's data
  ASSERT_TRUE(Run("truncate -s " + std::to_string(cut) + " fd.img"));
  Open("fd.img");
  std::vector<DosEntry> root = List();
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(ReadAll(root[0]).size(), 512u * 10);
  EXPECT_EQ(ReadAll(root[1]).size(), 0u);
  EXPECT_EQ(FatFreeSpace(Volume()).freeClusters * 512u, free);
  // Cut inside the root directory: the entries before the cut.
  ASSERT_TRUE(Run("truncate -s " + std::to_string(Volume().rootOffset + 32 + 16) + " fd.img"));
  Open("fd.img");
  EXPECT_EQ(List().size(), 1u);
  EXPECT_EQ(FatFreeSpace(Volume()).freeClusters * 512u, free);
}

TEST_F(FatImage, LoopingChainsEndWhereTheyComeBack) {
  REQUIRE_TOOL("mmd");
  ASSERT_TRUE(
      Run("mformat -i fd.img -C -f 1440 :: && mmd -i fd.img ::/SUB && echo x > f && "
          "for i in $(seq 1 20); do mcopy -i fd.img f ::/SUB/F$i; done"));
  Open("fd.img");
  std::vector<DosEntry> root = List();
  const DosEntry* sub = Named(root, "SUB");
  ASSERT_NE(sub, nullptr);
  uint32_t first = sub->start, second = NextCluster(Volume(), first);
  ASSERT_NE(second, 0u);
  EXPECT_EQ(ChainLength(Volume(), first), 2u);
  size_t whole = List(first).size();
  // The second cluster's FAT entry points back at the first: a loop.
  SetFat12(second, first);
  Open("fd.img");
  EXPECT_EQ(ChainLength(Volume(), first), 2u);
  EXPECT_EQ(List(first).size(), whole);
  // A cluster that points at itself.
  SetFat12(first, first);
  Open("fd.img");
  EXPECT_EQ(ChainLength(Volume(), first), 1u);
  EXPECT_EQ(List(first).size(), 16u);
}

TEST_F(FatImage, GarbageInTheRootGivesBoundedEntriesAndNoCrash) {
  REQUIRE_TOOL("mformat");
  ASSERT_TRUE(Run("mformat -i fd.img -C -f 1440 :: "));
  Open("fd.img");
  std::string garbage;
  uint32_t x = 12345;
  for (int i = 0; i < 224 * 32; ++i) {
    x = x * 1103515245 + 12345;
    garbage += static_cast<char>((x >> 16) | 0x01);  // never a 00h end mark
  }
  Patch("fd.img", Volume().rootOffset, garbage);
  Open("fd.img");
  std::vector<DosEntry> root = List();
  EXPECT_LE(root.size(), 224u);
  EXPECT_GT(root.size(), 100u);
  for (const DosEntry& e : root) {
    EXPECT_LE(std::strlen(e.name), 12u);
    EXPECT_NE(e.attribute & 0x3F, 0x0F);
    ReadAll(e);
    std::vector<DosEntry> inner;
    if (e.attribute & 0x10) ListFatDirectory(Volume(), e.start, &inner);
    EXPECT_LE(inner.size(), kFatDirectoryLimit);
  }
}

TEST_F(FatImage, HostileGeometryIsRefusedOrBounded) {
  uint8_t sector[1024] = {};
  sector[0x0B] = 0x00, sector[0x0C] = 0x02;  // 512 bytes a sector
  sector[0x0D] = 3;                          // not a power of two
  sector[0x0E] = 1, sector[0x10] = 2, sector[0x11] = 224, sector[0x13] = 0x40, sector[0x14] = 0x0B;
  sector[0x15] = 0xF0, sector[0x16] = 9;
  DiskImage memory;
  UseImageMemory(sector, sizeof sector, memory.source.get());
  ProbeDiskImage(&memory);
  EXPECT_EQ(memory.kind, ImageKind::kNone);
  sector[0x0D] = 1;
  // Huge total sectors on a tiny image: it mounts, and every read stays in
  // the bytes there are.
  sector[0x13] = 0, sector[0x14] = 0;
  sector[0x20] = 0xFF, sector[0x21] = 0xFF, sector[0x22] = 0xFF, sector[0x23] = 0x0F;
  ProbeDiskImage(&memory);
  ASSERT_EQ(memory.kind, ImageKind::kFixedDisk);
  std::vector<DosEntry> entries;
  ListFatDirectory(memory.volumes[0].fat, 0, &entries);
  EXPECT_TRUE(entries.empty());
  // Only the FAT entries the image holds are counted: 512 bytes of zeros
  // give 128 entries, clusters 2 to 127 free.
  EXPECT_EQ(FatFreeSpace(memory.volumes[0].fat).freeClusters, 126u);
}

}  // namespace
