// QCOW2/QCOW3 images and sparse VMDK files read by their own tables: plain
// clusters and grains give the disk's bytes, unallocated and zero-marked
// ones zeros (or the parent's), and what the tables leave to the libraries
// (compressed clusters and grains, backing files, split extents) what the
// libraries give. The bytes expected are qemu-img's conversion of the same
// image back to raw.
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

class MappedContainers : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v qemu-img >/dev/null && command -v qemu-io >/dev/null") != 0)
      SKIP_OR_FAIL("qemu-img or qemu-io missing");
    char name[] = "/tmp/mapped-containers-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    // 4 MiB: data, then 1 MiB of zeros (left unallocated), then data.
    Bytes raw(4 << 20, 0);
    for (size_t i = 0; i < raw.size(); ++i) {
      if (i < (2 << 20) || i >= (3 << 20))
        raw[i] = static_cast<uint8_t>((i * 13 + i / 512) % 251 + 1);
    }
    std::ofstream(dir_ + "/d.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
  }
  void TearDown() override {
    if (!dir_.empty()) Run("cd / && rm -rf '" + dir_ + "'");
  }
  int Run(const std::string& command) {
    return std::system(("cd '" + dir_ + "' && " + command + " </dev/null >/dev/null 2>&1").c_str());
  }
  Bytes Host(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The whole disk in pieces of piece bytes; empty with *reason on a failure.
  Bytes ReadDisk(const std::string& name, size_t piece, std::string* reason) {
    ContainerHandle image = OpenContainer(dir_ + "/" + name, reason);
    if (!image) return {};
    Bytes disk(ContainerMediaSize(*image));
    for (uint64_t at = 0; at < disk.size(); at += piece) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(piece, disk.size() - at));
      if (ReadContainer(*image, at, disk.data() + at, n, reason) != static_cast<int64_t>(n))
        return {};
    }
    return disk;
  }

  std::string dir_;
};

struct Made {
  const char* name;
  const char* make;  // in the fixture directory, from d.img
};

const Made kImages[] = {
    {"v2.qcow2", "qemu-img convert -O qcow2 -o compat=0.10 d.img v2.qcow2"},
    {"v3.qcow2", "qemu-img convert -O qcow2 -o compat=1.1 d.img v3.qcow2"},
    // Version 3 clusters marked zero, their data left in the file.
    {"zeroed.qcow2",
     "qemu-img convert -O qcow2 -o compat=1.1 d.img zeroed.qcow2 && "
     "qemu-io -f qcow2 -c 'write -z 64k 192k' -c 'write -z 3m 64k' zeroed.qcow2"},
    // Clusters of 2 MiB: one L2 table kept at a time.
    {"big.qcow2", "qemu-img convert -O qcow2 -o cluster_size=2M d.img big.qcow2"},
    // Clusters of 4 KiB, some of them compressed, one overwritten plain.
    {"packed.qcow2",
     "qemu-img convert -c -O qcow2 -o cluster_size=4096 d.img packed.qcow2 && "
     "qemu-io -f qcow2 -c 'write -P 0x5a 8k 4k' packed.qcow2"},
    {"child.qcow2",
     "qemu-img convert -O qcow2 d.img base.qcow2 && qemu-img create -q -f qcow2 -b base.qcow2 "
     "-F qcow2 child.qcow2 && qemu-io -f qcow2 -c 'write -P 0x33 1m 128k' child.qcow2"},
    {"sparse.vmdk", "qemu-img convert -O vmdk d.img sparse.vmdk"},
    {"stream.vmdk", "qemu-img convert -O vmdk -o subformat=streamOptimized d.img stream.vmdk"},
    {"split.vmdk", "qemu-img convert -O vmdk -o subformat=twoGbMaxExtentSparse d.img split.vmdk"},
    {"child.vmdk",
     "qemu-img convert -O vmdk d.img base.vmdk && qemu-img create -q -f vmdk -b base.vmdk "
     "-F vmdk child.vmdk && qemu-io -f vmdk -c 'write -P 0x44 1m 128k' child.vmdk"},
};

TEST_F(MappedContainers, EveryKindOfClusterAndGrainReadsAsQemuImgConvertsIt) {
  for (const Made& made : kImages) {
    SCOPED_TRACE(made.name);
    ASSERT_EQ(Run(made.make), 0);
    ContainerKind kind = ContainerKindOfFile(dir_ + "/" + made.name);
    if (!ContainerLibraryBuilt(kind)) SKIP_WITHOUT_LIBRARY(ContainerLibraryName(kind));
    ASSERT_EQ(Run(std::string("qemu-img convert -O raw ") + made.name + " expected.img"), 0);
    Bytes expected = Host("expected.img");
    // A block at a time, and in runs of many clusters (a FAT read whole).
    for (size_t piece : {size_t{16384}, size_t{393216}}) {
      SCOPED_TRACE(piece);
      std::string reason;
      Bytes disk = ReadDisk(made.name, piece, &reason);
      EXPECT_EQ(reason, "");
      EXPECT_EQ(disk.size(), expected.size());
      EXPECT_TRUE(disk == expected);
    }
  }
}

}  // namespace
