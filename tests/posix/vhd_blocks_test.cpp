// A dynamic VHD read by its block allocation table: allocated blocks give
// the raw disk's bytes, unallocated ones zeros, and a sector its block's
// bitmap marks absent reads as zeros, as the format defines (those blocks
// are left to libvhdi). Fixtures made by qemu-img from a raw disk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/skip.h"
#include "platform/posix/containers/container_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kBlock = 2 * 1024 * 1024;  // qemu-img's block size for VHD

uint32_t Be32(const Bytes& b, uint64_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3];
}
uint64_t Be64(const Bytes& b, uint64_t at) {
  return static_cast<uint64_t>(Be32(b, at)) << 32 | Be32(b, at + 4);
}

class VhdBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ContainerLibraryBuilt(ContainerKind::kVhd))
      SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kVhd));
    if (std::system("command -v qemu-img >/dev/null") != 0) SKIP_OR_FAIL("qemu-img missing");
    char name[] = "/tmp/vhd-blocks-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    // Blocks 0, 1 and 3 hold data; block 2 is zeros, which qemu-img leaves
    // unallocated.
    raw_.assign(4 * kBlock, 0);
    for (uint64_t i = 0; i < raw_.size(); ++i) {
      if (i / kBlock != 2) raw_[i] = static_cast<uint8_t>((i * 7 + i / 512) % 251 + 1);
    }
    std::ofstream(dir_ + "/d.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw_.data()),
               static_cast<std::streamsize>(raw_.size()));
    ASSERT_EQ(Run("qemu-img convert -O vpc -o force_size=on d.img d.vhd"), 0);
    std::ifstream in(dir_ + "/d.vhd", std::ios::binary);
    vhd_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void TearDown() override {
    if (!dir_.empty()) Run("cd / && rm -rf '" + dir_ + "'");
  }
  int Run(const std::string& command) {
    return std::system(("cd '" + dir_ + "' && " + command + " >/dev/null 2>&1").c_str());
  }
  // The file offset of block number's sector bitmap, from the table.
  uint64_t BitmapOf(uint64_t number) {
    uint64_t header = Be64(vhd_, 16);
    return uint64_t{Be32(vhd_, Be64(vhd_, header + 16) + number * 4)} * 512;
  }
  void Write(const std::string& name) {
    std::ofstream(dir_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(vhd_.data()),
               static_cast<std::streamsize>(vhd_.size()));
  }
  // The whole disk, read in pieces of 16 KiB; empty with *reason on a failure.
  Bytes ReadDisk(const std::string& name, std::string* reason) {
    ContainerHandle image = OpenContainer(dir_ + "/" + name, reason);
    if (!image) return {};
    Bytes disk(ContainerMediaSize(*image));
    for (uint64_t at = 0; at < disk.size(); at += 16384) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(16384, disk.size() - at));
      if (ReadContainer(*image, at, disk.data() + at, n, reason) != static_cast<int64_t>(n))
        return {};
    }
    return disk;
  }

  std::string dir_;
  Bytes raw_, vhd_;
};

TEST_F(VhdBlocks, AllocatedBlocksGiveTheDiskAndAnUnallocatedOneZeros) {
  ASSERT_EQ(Be32(vhd_, 60), 3u) << "not a dynamic VHD";
  ASSERT_EQ(BitmapOf(2), uint64_t{0xFFFFFFFF} * 512) << "block 2 is allocated";
  std::string reason;
  Bytes disk = ReadDisk("d.vhd", &reason);
  EXPECT_EQ(reason, "");
  ASSERT_GE(disk.size(), raw_.size());
  EXPECT_TRUE(std::equal(raw_.begin(), raw_.end(), disk.begin()));
}

TEST_F(VhdBlocks, SectorsMarkedAbsentInTheBitmapReadAsZeros) {
  // Block 1's sectors 0 and 96 marked absent; the data stays in the file.
  // (libvhdi 20210425 reads a sector as absent only where its bit is the
  // first of its byte: such blocks stay the library's to read.)
  uint64_t bitmap = BitmapOf(1);
  ASSERT_EQ(vhd_[bitmap], 0xFF);
  vhd_[bitmap] = 0x7F;
  vhd_[bitmap + 12] = 0x7F;
  Write("holes.vhd");
  Bytes expected = raw_;
  for (uint64_t sector : {uint64_t{0}, uint64_t{96}}) {
    std::fill_n(expected.begin() + static_cast<long>(kBlock + sector * 512), 512, 0);
  }
  std::string reason;
  Bytes disk = ReadDisk("holes.vhd", &reason);
  EXPECT_EQ(reason, "");
  ASSERT_GE(disk.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), disk.begin()));
}

TEST_F(VhdBlocks, ABlockWhoseDataLiesPastTheEndOfTheFileFailsWithTheLibrarysReason) {
  // The last block's data cut off, the footer put back after what is left.
  uint64_t keep = BitmapOf(3) + 4096;
  Bytes footer(vhd_.end() - 512, vhd_.end());
  vhd_.resize(keep);
  vhd_.insert(vhd_.end(), footer.begin(), footer.end());
  Write("cut.vhd");
  std::string reason;
  Bytes disk = ReadDisk("cut.vhd", &reason);
  EXPECT_TRUE(disk.empty());
  std::string named = dir_ + "/cut.vhd: VHD image: ";
  EXPECT_EQ(reason.substr(0, named.size()), named) << reason;
}

}  // namespace
