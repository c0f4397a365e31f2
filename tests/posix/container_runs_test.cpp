// Reads of a container one after another (the FAT read whole, piece by
// piece, in large reads or block by block) are read on ahead and kept, yet
// each read gives what it gives
// when it is the first and only read of a fresh container: the same bytes,
// and a failure only where its own bytes cannot be read. The fixture is a
// QCOW2 image made by qemu-img and cut short, whose last clusters are gone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/skip.h"
#include "platform/posix/containers/container_image.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint64_t kDisk = 4 << 20;
// Pieces of several blocks go as runs; pieces of one block read on.
constexpr size_t kPieces[] = {65536, 16384};

struct Piece {
  int64_t got;
  Bytes bytes;
  bool operator==(const Piece&) const = default;
};

class ContainerRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ContainerLibraryBuilt(ContainerKind::kQcow))
      SKIP_WITHOUT_LIBRARY(ContainerLibraryName(ContainerKind::kQcow));
    if (std::system("command -v qemu-img >/dev/null") != 0) SKIP_OR_FAIL("qemu-img missing");
    char name[] = "/tmp/container-runs-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
    Bytes raw(kDisk);
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = static_cast<uint8_t>((i * 11 + i / 4096) % 251 + 1);
    std::ofstream(dir_ + "/d.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    ASSERT_EQ(std::system(("cd '" + dir_ +
                           "' && qemu-img convert -O qcow2 d.img cut.qcow2 && "
                           "truncate -s -1536K cut.qcow2")
                              .c_str()),
              0);
    raw_ = raw;
  }
  void TearDown() override {
    if (!dir_.empty()) {
      EXPECT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    }
  }
  Piece Read(ContainerImage& image, uint64_t at, size_t size) {
    Piece piece{0, Bytes(size)};
    std::string reason;
    piece.got = ReadContainer(image, at, piece.bytes.data(), size, &reason);
    if (piece.got < 0) piece.bytes.clear();
    return piece;
  }

  std::string dir_;
  Bytes raw_;
};

TEST_F(ContainerRuns, EachPieceReadsAsOnAFreshContainerWhateverWasReadBefore) {
  for (size_t size : kPieces) {
    SCOPED_TRACE(size);
    std::string reason;
    ContainerHandle walked = OpenContainer(dir_ + "/cut.qcow2", &reason);
    ASSERT_TRUE(walked) << reason;
    int failed = 0, whole = 0;
    for (uint64_t at = 0; at < kDisk; at += size) {
      SCOPED_TRACE(at);
      Piece inTurn = Read(*walked, at, size);
      ContainerHandle fresh = OpenContainer(dir_ + "/cut.qcow2", &reason);
      ASSERT_TRUE(fresh) << reason;
      EXPECT_TRUE(inTurn == Read(*fresh, at, size)) << inTurn.got;
      failed += inTurn.got < 0;
      if (inTurn.got == static_cast<int64_t>(size) &&
          std::equal(inTurn.bytes.begin(), inTurn.bytes.end(),
                     raw_.begin() + static_cast<long>(at)))
        ++whole;
    }
    // The cut took the last clusters: some pieces fail, the first ones are whole.
    EXPECT_GT(failed, 0);
    EXPECT_GT(whole, static_cast<int>(kDisk / size / 4));
  }
}

}  // namespace
