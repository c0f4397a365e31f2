// The FAT reader against mtools, mkfs.fat and fsck.fat: diskette formats
// from 160K to 2.88M, listings in on-disk order as mdir shows them, free
// space, file reads along fragmented chains, BPB-less diskettes, the FAT
// type by cluster count, FAT32.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "image_fat_fixture.h"

namespace {

struct DisketteFormat {
  int kilobytes;
  int clusters;  // as fsck.fat -n -v counts them
};

TEST_F(FatImage, EveryDisketteFormatHasMtoolsGeometryAndFreeSpace) {
  REQUIRE_TOOL("mformat");
  REQUIRE_TOOL("fsck.fat");
  const int formats[] = {160, 180, 320, 360, 720, 1200, 1440, 2880};
  for (int kb : formats) {
    SCOPED_TRACE(kb);
    std::string name = "fd" + std::to_string(kb) + ".img";
    ASSERT_TRUE(Run("mformat -i " + name + " -C -f " + std::to_string(kb) + " -v DISK" +
                    std::to_string(kb) + " :: && echo data > f && mcopy -i " + name + " f ::/F"));
    Open(name);
    std::string fsck = Output("fsck.fat -n -v " + name + " | tail -1");
    // "fd.img: 4 files, 3/2847 clusters"
    size_t slash = fsck.rfind('/');
    ASSERT_NE(slash, std::string::npos) << fsck;
    EXPECT_EQ(Volume().fatBits, 12);
    EXPECT_EQ(std::to_string(Volume().clusterCount),
              fsck.substr(slash + 1, fsck.find(' ', slash) - slash - 1));
    DiskFreeSpace space = FatFreeSpace(Volume());
    EXPECT_EQ(space.totalClusters, Volume().clusterCount);
    EXPECT_EQ(uint64_t{space.freeClusters} * space.sectorsPerCluster * space.bytesPerSector,
              MdirBytesFree(name));
    std::vector<DosEntry> root = List();
    ASSERT_GE(root.size(), 2u);
    EXPECT_STREQ(root[0].name, ("DISK" + std::to_string(kb)).c_str());
    EXPECT_EQ(root[0].attribute, 0x08);
    EXPECT_EQ(ReadAll(*Named(root, "F")), "data\n");
  }
}

TEST_F(FatImage, ListingIsMdirsInOnDiskOrderWithAttributesAsStored) {
  REQUIRE_TOOL("mcopy");
  ASSERT_TRUE(
      Run("mformat -i fd.img -C -f 1440 -v OLDLABEL :: && printf 'zz' > z && printf 'aaa' > a && "
          "printf 'mmmm' > m && touch -d '1991-06-07 13:14:16' z a m && "
          "mcopy -m -i fd.img z ::/ZED.EXE && mcopy -m -i fd.img a ::/ALPHA.COM && "
          "mcopy -m -i fd.img m ::/'Long Name.text' && mcopy -m -i fd.img m ::/GONE.BAT && "
          "mmd -i fd.img ::/UTIL && mcopy -m -i fd.img a ::/UTIL/TOOL.COM && "
          "mdel -i fd.img ::/GONE.BAT && mattrib -i fd.img +r +h +s -a ::/ALPHA.COM && "
          "mlabel -i fd.img ::NEWLABEL"));
  Open("fd.img");
  EXPECT_EQ(Lines(), MdirLines(Output("mdir -a -i fd.img ::/")));
  std::vector<DosEntry> root = List();
  std::vector<std::string> names;
  for (const DosEntry& e : root) names.push_back(e.name);
  // The label rewritten in place, the deleted GONE.BAT's slot and the long
  // name's slots skipped; nothing sorted.
  EXPECT_EQ(names,
            (std::vector<std::string>{"NEWLABEL", "ZED.EXE", "ALPHA.COM", "LONGNA~1.TEX", "UTIL"}));
  EXPECT_EQ(Named(root, "ALPHA.COM")->attribute, 0x07);
  EXPECT_EQ(Named(root, "ZED.EXE")->attribute, 0x20);
  EXPECT_EQ(Named(root, "UTIL")->attribute, 0x10);
  // 13:14:16 on 7 June 1991 as DOS stores it.
  EXPECT_EQ(Named(root, "ZED.EXE")->date, (11 << 9) | (6 << 5) | 7);
  EXPECT_EQ(Named(root, "ZED.EXE")->time, (13 << 11) | (14 << 5) | 8);
  uint32_t util = Named(root, "UTIL")->start;
  EXPECT_EQ(Lines(util), MdirLines(Output("mdir -a -i fd.img ::/UTIL")));
  std::vector<DosEntry> sub = List(util);
  ASSERT_EQ(sub.size(), 3u);
  EXPECT_STREQ(sub[0].name, ".");
  EXPECT_STREQ(sub[1].name, "..");
  EXPECT_EQ(sub[1].start, 0u) << "'..' of a directory in the root names the root";
  EXPECT_EQ(ReadAll(sub[2]), "aaa");
}

TEST_F(FatImage, RawNameBytesStandAsStoredAnd05hStandsForE5h) {
  REQUIRE_TOOL("mformat");
  ASSERT_TRUE(
      Run("mformat -i fd.img -C -f 720 :: && echo x > f && mcopy -i fd.img f ::/A.TXT && "
          "mcopy -i fd.img f ::/B.TXT && mcopy -i fd.img f ::/C.TXT"));
  Open("fd.img");
  uint64_t root = Volume().rootOffset;
  // A.TXT becomes "\x05ELTA.TXT" (a name starting with E5h); B.TXT ends
  // the directory, so C.TXT after it is never shown.
  Patch("fd.img", root,
        std::string("\x05"
                    "ELTA   TXT",
                    11));
  Patch("fd.img", root + 32, std::string(1, '\0'));
  Open("fd.img");
  std::vector<DosEntry> entries = List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_STREQ(entries[0].name,
               "\xE5"
               "ELTA.TXT");
}

TEST_F(FatImage, FragmentedFileIsReadAlongItsChain) {
  REQUIRE_TOOL("mcopy");
  std::string big;
  for (int i = 0; i < 6000; ++i) big += static_cast<char>('A' + i % 26);
  WriteHost("big", big);
  ASSERT_TRUE(
      Run("mformat -i fd.img -C -f 360 :: && head -c 3000 big > small && "
          "mcopy -i fd.img small ::/S1 && mcopy -i fd.img small ::/S2 && "
          "mdel -i fd.img ::/S1 && mcopy -i fd.img big ::/BIG.ZIP"));
  Open("fd.img");
  std::vector<DosEntry> root = List();
  const DosEntry* file = Named(root, "BIG.ZIP");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), big);
  // Reads in pieces, forward and back, give the same bytes.
  FatCursor cursor;
  char piece[700];
  for (uint64_t at : {0u, 1500u, 4100u, 100u, 5500u}) {
    size_t got = ReadFatFile(Volume(), *file, &cursor, at, piece, sizeof piece);
    ASSERT_EQ(got, std::min<size_t>(sizeof piece, big.size() - at));
    EXPECT_EQ(std::string(piece, got), big.substr(at, got)) << at;
  }
  EXPECT_EQ(ReadFatFile(Volume(), *file, &cursor, big.size(), piece, sizeof piece), 0u);
}

TEST_F(FatImage, DisketteWithoutBpbIsKnownByItsMediaByte) {
  REQUIRE_TOOL("mformat");
  for (int kb : {160, 180, 320, 360}) {
    SCOPED_TRACE(kb);
    std::string name = "old" + std::to_string(kb) + ".img";
    ASSERT_TRUE(Run("mformat -i " + name + " -C -f " + std::to_string(kb) +
                    " :: && echo x > f && mcopy -i " + name + " f ::/COMMAND.COM"));
    Open(name);
    FatVolume withBpb = Volume();
    DiskFreeSpace before = FatFreeSpace(Volume());
    // DOS 1 wrote no BPB: blank it out.
    Patch(name, 0x0B, std::string(0x3E - 0x0B, '\0'));
    Open(name);
    EXPECT_FALSE(Volume().hasBpb);
    EXPECT_EQ(Volume().clusterCount, withBpb.clusterCount);
    EXPECT_EQ(Volume().rootOffset, withBpb.rootOffset);
    DiskFreeSpace after = FatFreeSpace(Volume());
    EXPECT_EQ(after.sectorsPerCluster, before.sectorsPerCluster);
    EXPECT_EQ(after.freeClusters, before.freeClusters);
    std::vector<DosEntry> root = List();
    ASSERT_NE(Named(root, "COMMAND.COM"), nullptr);
  }
}

// Without a BPB, the media byte and the two FFh bytes after it open the
// FAT: zeros with only the first FFh are no diskette.
TEST_F(FatImage, ZerosAreADisketteOnlyWithTheMediaByteAndBothFFhAfterIt) {
  struct Case {
    std::string fat;
    ImageKind kind;
  };
  const Case cases[] = {{"\xFD\xFF\xFF", ImageKind::kDiskette},
                        {std::string("\xFD\xFF\x00", 3), ImageKind::kNone},
                        {std::string("\xFD\x00\xFF", 3), ImageKind::kNone},
                        {"\xFE\xFF\xFF", ImageKind::kDiskette},
                        {"\xF9\xFF\xFF", ImageKind::kNone}};
  for (const Case& c : cases) {
    std::string bytes(368640, '\0');
    bytes.replace(512, 3, c.fat);
    WriteHost("zeros.img", bytes);
    ASSERT_EQ(OpenDiskImage(Path("zeros.img"), &image), 0);
    EXPECT_EQ(image.kind, c.kind) << ImageKindName(image.kind);
  }
}

// The type follows the cluster count: fewer than 4,085 FAT12, fewer than
// 65,525 FAT16, else FAT32. mkfs.fat never makes the counts at the limits:
// there the BPB's total sectors are patched to give them, and fsck.fat -n
// checks the volume and gives its figures.
TEST_F(FatImage, Fat16AndFat32ByClusterCountWithFsckFigures) {
  REQUIRE_TOOL("mkfs.fat");
  struct Case {
    const char* format;
    int kilobytes;
    uint32_t clusters;  // patched to this count; 0 keeps mkfs.fat's
    int bits;
    ImageKind kind;
  };
  const Case cases[] = {{"-F 16 -s 4", 16384, 0, 16, ImageKind::kFixedDisk},
                        {"-F 32 -s 1", 40960, 0, 32, ImageKind::kFixedDisk},
                        {"-F 12 -s 8", 2048, 0, 12, ImageKind::kDiskette},
                        {"-F 16 -s 1", 2100, 4085, 16, ImageKind::kDiskette},
                        {"-F 32 -s 1", 34000, 65525, 32, ImageKind::kFixedDisk}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.clusters));
    ASSERT_TRUE(Run("rm -f hd.img && mkfs.fat -C " + std::string(c.format) +
                    " -n HARDDISK hd.img " + std::to_string(c.kilobytes) +
                    " && mmd -i hd.img ::/D1 && mmd -i hd.img ::/D1/D2 && echo hi > f && "
                    "mcopy -i hd.img f ::/D1/D2/F.TXT && mcopy -i hd.img f ::/ROOT.TXT"));
    if (c.clusters) {
      SetClusterCount("hd.img", c.clusters, c.bits == 32);
      ASSERT_TRUE(Run("fsck.fat -n hd.img"));
    }
    Open("hd.img", c.kind);
    EXPECT_EQ(Volume().fatBits, c.bits);
    std::string entries = Output("fsck.fat -n -v hd.img | grep 'bit entries'");
    EXPECT_NE(entries.find(std::to_string(c.bits) + " bit entries"), std::string::npos) << entries;
    std::string fsck = Output("fsck.fat -n -v hd.img | tail -1");
    size_t slash = fsck.rfind('/'), comma = fsck.rfind(", ");
    uint32_t used = std::stoul(fsck.substr(comma + 2, slash - comma - 2));
    uint32_t total = std::stoul(fsck.substr(slash + 1));
    if (c.clusters) {
      EXPECT_EQ(total, c.clusters);
    }
    DiskFreeSpace space = FatFreeSpace(Volume());
    EXPECT_EQ(space.totalClusters, total);
    EXPECT_EQ(space.freeClusters, total - used);
    // mtools counts a patched FAT32's clusters from its FAT's size.
    if (!(c.clusters && c.bits == 32)) {
      EXPECT_EQ(uint64_t{space.freeClusters} * space.sectorsPerCluster * space.bytesPerSector,
                MdirBytesFree("hd.img"));
    }
    std::vector<DosEntry> root = List();
    ASSERT_NE(Named(root, "HARDDISK"), nullptr);
    const DosEntry* d1 = Named(root, "D1");
    ASSERT_NE(d1, nullptr);
    std::vector<DosEntry> inD1 = List(d1->start);
    const DosEntry* d2 = Named(inD1, "D2");
    ASSERT_NE(d2, nullptr);
    std::vector<DosEntry> inD2 = List(d2->start);
    ASSERT_EQ(inD2.size(), 3u);
    EXPECT_EQ(inD2[1].start, d1->start) << "'..' names the parent";
    EXPECT_EQ(ReadAll(inD2[2]), "hi\n");
  }
}

TEST_F(FatImage, Fat32RootLongerThanOneClusterIsFollowed) {
  REQUIRE_TOOL("mkfs.fat");
  ASSERT_TRUE(
      Run("mkfs.fat -C -F 32 -s 1 hd.img 40960 && echo x > f && "
          "for i in $(seq 1 40); do mcopy -i hd.img f ::/F$i.TXT; done"));
  Open("hd.img", ImageKind::kFixedDisk);
  EXPECT_GT(ChainLength(Volume(), Volume().rootCluster), 1u);
  EXPECT_EQ(List().size(), 40u);
  EXPECT_STREQ(List().back().name, "F40.TXT");
}

}  // namespace
