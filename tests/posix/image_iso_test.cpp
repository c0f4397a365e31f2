// ISO 9660 images from genisoimage, plain and with Joliet and Rock Ridge:
// the primary names without version or trailing dot, the recorded local
// time, read-only files, hidden entries, the label, capacity, and damaged
// directory records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/skip.h"
#include "generic/little_endian.h"
#include "image_fixture.h"
#include "images/iso_volume.h"

namespace {

class IsoImage : public ImageFixture {
 protected:
  void SetUp() override {
    ImageFixture::SetUp();
    if (!test::HaveTool("genisoimage")) SKIP_OR_FAIL("genisoimage is not installed");
    // 10:20:30 UTC on 4 May 1996; genisoimage records the local time of
    // the zone it runs in (Tokyo, UTC+9) with its offset.
    ASSERT_TRUE(
        Run("mkdir -p tree/DOS/SUB && printf 'MZ..' > tree/DOS/FORMAT.COM && "
            "printf 'read me' > tree/README && printf 'x' > tree/DOS/SUB/DEEP.TXT && "
            "printf 'h' > tree/SECRET.TXT && "
            "printf 'long' > tree/long_file_name.text && "
            "find tree -exec touch -d '1996-05-04 10:20:30' {} +"));
  }
  void Make(const std::string& options) {
    ASSERT_TRUE(Run("rm -f cd.iso && TZ=Asia/Tokyo genisoimage -quiet -V CD_LABEL_123 " + options +
                    " -hidden SECRET.TXT -o cd.iso tree"));
    ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
    ASSERT_EQ(image.kind, ImageKind::kCd);
    ASSERT_EQ(image.volumes.size(), 1u);
  }
  std::vector<DosEntry> List(VolumeDirectory directory = {}) const {
    std::vector<DosEntry> entries;
    ListVolumeDirectory(image.volumes[0], directory, &entries);
    return entries;
  }
  static std::string Shown(const std::vector<DosEntry>& entries) {
    std::string text;
    for (const DosEntry& e : entries) {
      char line[64];
      std::snprintf(line, sizeof line, "%s %02X %u %04X %04X;", e.name, e.attribute, e.size, e.date,
                    e.time);
      text += line;
    }
    return text;
  }
  DiskImage image;
};

// 4 May 1996, 19:20:30 in Tokyo; the label is the identifier cut to 11,
// stamped with the volume's creation time.
const char kRoot[] =
    "CD_LABEL._12 08 0 %04X %04X;"
    "DOS 10 2048 20A4 9A8F;"
    "LONG_FIL.TEX 01 4 20A4 9A8F;"
    "README 01 7 20A4 9A8F;"
    "SECRET.TXT 03 1 20A4 9A8F;";

TEST_F(IsoImage, PrimaryNamesAsDosSawThemThroughItsCdRomExtension) {
  for (const char* options : {"", "-J -R"}) {
    SCOPED_TRACE(options);
    // genisoimage records the time it runs at as the volume's creation, in
    // Tokyo's time (UTC+9 all year): one of the seconds of the run.
    time_t before = std::time(nullptr);
    Make(options);
    time_t after = std::time(nullptr);
    std::vector<DosEntry> root = List();
    ASSERT_FALSE(root.empty());
    std::vector<std::string> expected;
    for (time_t t = before; t <= after; ++t) {
      time_t tokyo = t + 9 * 3600;
      std::tm tm{};
      gmtime_r(&tokyo, &tm);
      char row[256];
      std::snprintf(row, sizeof row, kRoot,
                    (tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday,
                    tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
      expected.push_back(row);
    }
    EXPECT_NE(std::find(expected.begin(), expected.end(), Shown(root)), expected.end())
        << Shown(root) << "\nexpected " << expected.front();
    std::vector<DosEntry> dos = List(DirectoryOf(image.volumes[0], root[1]));
    ASSERT_EQ(dos.size(), 4u);
    EXPECT_STREQ(dos[0].name, ".");
    EXPECT_STREQ(dos[1].name, "..");
    EXPECT_EQ(DirectoryOf(image.volumes[0], dos[1]).key, kRootDirectory);
    EXPECT_STREQ(dos[2].name, "FORMAT.COM");
    EXPECT_STREQ(dos[3].name, "SUB");
    char bytes[16] = {};
    VolumeCursor cursor;
    EXPECT_EQ(ReadVolumeFile(image.volumes[0], dos[2], &cursor, 0, bytes, sizeof bytes), 4u);
    EXPECT_STREQ(bytes, "MZ..");
    EXPECT_EQ(ReadVolumeFile(image.volumes[0], dos[2], &cursor, 2, bytes, sizeof bytes), 2u);
    std::vector<DosEntry> sub = List(DirectoryOf(image.volumes[0], dos[3]));
    ASSERT_EQ(sub.size(), 3u);
    EXPECT_STREQ(sub[2].name, "DEEP.TXT");
  }
}

TEST_F(IsoImage, CapacityIsTheVolumeSizeInClustersOfFourSectorsAndNoneFree) {
  Make("");
  std::string info = Output("isoinfo -d -i cd.iso | grep 'Volume size is'");
  uint32_t blocks = std::stoul(info.substr(info.find(':') + 1));
  DiskFreeSpace space = VolumeFreeSpace(image.volumes[0]);
  EXPECT_EQ(space.sectorsPerCluster, 4);
  EXPECT_EQ(space.bytesPerSector, 512);
  EXPECT_EQ(space.totalClusters, blocks);
  EXPECT_EQ(space.freeClusters, 0u);
}

TEST_F(IsoImage, DamagedRecordsEndTheirSectorAndTruncationEndsTheListing) {
  Make("");
  std::vector<DosEntry> root = List();
  ASSERT_EQ(root.size(), 5u);
  uint64_t rootStart = uint64_t{image.volumes[0].iso.rootExtent} * 2048;
  // The third record (after "." and "..") claims a name longer than itself.
  std::string sector = ReadHost("cd.iso").substr(rootStart, 2048);
  size_t third = static_cast<uint8_t>(sector[0]) +
                 static_cast<uint8_t>(sector[static_cast<uint8_t>(sector[0])]);
  Patch("cd.iso", rootStart + third + 32, std::string(1, '\xFF'));
  ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
  EXPECT_EQ(List().size(), 1u) << "only the label is left";
  // A directory record pointing outside the image, and a cut image.
  Patch("cd.iso", rootStart + third + 32, std::string(1, '\x03'));
  Patch("cd.iso", rootStart + third + 2, std::string("\xFF\xFF\xFF\x0F", 4));
  ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
  std::vector<DosEntry> patched = List();
  ASSERT_EQ(patched.size(), 5u);
  EXPECT_TRUE(List(DirectoryOf(image.volumes[0], patched[1])).empty());
  ASSERT_TRUE(Run("truncate -s " + std::to_string(rootStart + third) + " cd.iso"));
  ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
  EXPECT_EQ(List().size(), 1u);
}

// DOS's directory record in the root says how long DOS is, and the volume
// descriptor's root record how long the root is: no more is read, whatever
// the directories' own "." records say.
TEST_F(IsoImage, ADirectoryIsReadNoFurtherThanItsRecordSays) {
  Make("");
  std::string iso = ReadHost("cd.iso");
  size_t dosRecord = iso.find(std::string("\x03"
                                          "DOS",
                                          4)) -
                     32;  // its identifier's length
  uint64_t dosStart =
      uint64_t{Le32(reinterpret_cast<const uint8_t*>(iso.data()) + dosRecord + 2)} * 2048;
  // The lengths of DOS's first three records: ".", ".." and FORMAT.COM.
  uint32_t dot = static_cast<uint8_t>(iso[dosStart]);
  uint32_t dotdot = static_cast<uint8_t>(iso[dosStart + dot]);
  uint32_t format = static_cast<uint8_t>(iso[dosStart + dot + dotdot]);
  auto both = [](uint32_t n) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>(n >> (8 * i));
    for (int i = 3; i >= 0; --i) bytes += static_cast<char>(n >> (8 * i));
    return bytes;
  };
  struct Case {
    uint32_t length;
    const char* names;
  };
  const Case cases[] = {{0, ""},
                        {dot + dotdot, ". ..;"},
                        {dot + dotdot + format, ". .. FORMAT.COM;"},
                        {2048, ". .. FORMAT.COM SUB;"}};
  for (const Case& c : cases) {
    Patch("cd.iso", dosRecord + 10, both(c.length));
    ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
    std::vector<DosEntry> root = List();
    ASSERT_EQ(root.size(), 5u);
    ASSERT_STREQ(root[1].name, "DOS");
    EXPECT_EQ(root[1].size, c.length);
    std::string names;
    for (const DosEntry& e : List(DirectoryOf(image.volumes[0], root[1])))
      names += (names.empty() ? "" : " ") + std::string(e.name);
    EXPECT_EQ(names + (names.empty() ? "" : ";"), c.names) << c.length;
  }
  Patch("cd.iso", 32768 + 156 + 10, both(0));
  ASSERT_EQ(OpenDiskImage(Path("cd.iso"), &image), 0);
  ASSERT_EQ(List().size(), 1u) << "the label alone";
  EXPECT_EQ(List()[0].attribute, 0x08);
}

TEST(IsoKind, OtherBytesAreNotAnImage) {
  std::vector<uint8_t> bytes(40000, 0);
  DiskImage image;
  UseImageMemory(bytes.data(), bytes.size(), image.source.get());
  ProbeDiskImage(&image);
  EXPECT_EQ(image.kind, ImageKind::kNone);
  std::memcpy(bytes.data() + 32768,
              "\x01"
              "CD001",
              6);  // a descriptor cut short
  UseImageMemory(bytes.data(), 32768 + 100, image.source.get());
  ProbeDiskImage(&image);
  EXPECT_EQ(image.kind, ImageKind::kNone);
}

}  // namespace
