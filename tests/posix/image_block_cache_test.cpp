// The image block cache: which block it gives away when a new one is wanted
// (the one used least recently), that a block whose read failed is read
// again, and that what it hands out are the image's bytes, the short block
// at the image's end included.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/image_source.h"

namespace {

uint8_t ByteAt(uint64_t offset) { return static_cast<uint8_t>(offset * 7 + offset / 4096); }

// An image whose byte at each offset is ByteAt(offset), noting the block of
// every read; reads of the block numbered failing fail once.
class CountedBytes : public ImageBytes {
 public:
  CountedBytes(std::vector<uint64_t>* reads, uint64_t failing) : reads_(reads), failing_(failing) {}
  size_t ReadAt(uint64_t offset, uint8_t* out, size_t n, std::string* fault) override {
    reads_->push_back(offset / kImageBlockSize);
    if (offset / kImageBlockSize == failing_) {
      failing_ = UINT64_MAX;
      *fault = "Input/output error";
      return 0;
    }
    for (size_t i = 0; i < n; ++i) out[i] = ByteAt(offset + i);
    return n;
  }

 private:
  std::vector<uint64_t>* reads_;
  uint64_t failing_;
};

class ImageBlockCache : public ::testing::Test {
 protected:
  void Open(uint64_t size, uint64_t failing = UINT64_MAX) {
    UseImageBytes(std::make_unique<CountedBytes>(&reads_, failing), size, "test.img",
                  source_.get());
  }
  // Reads one byte of the block; the number of byte-source reads it took.
  size_t Touch(uint64_t block) {
    size_t before = reads_.size();
    uint8_t byte = 0;
    EXPECT_EQ(ReadImage(source_.get(), block * kImageBlockSize + 5, &byte, 1), 1u);
    EXPECT_EQ(byte, ByteAt(block * kImageBlockSize + 5));
    return reads_.size() - before;
  }
  std::vector<uint64_t> reads_;
  std::unique_ptr<ImageSource> source_ = std::make_unique<ImageSource>();
};

TEST_F(ImageBlockCache, TheBlockUsedLeastRecentlyIsTheOneGivenAway) {
  Open(100 * kImageBlockSize);
  for (uint64_t block = 0; block < kImageCacheBlocks; ++block) ASSERT_EQ(Touch(block), 1u);
  EXPECT_EQ(Touch(0), 0u);  // block 0 now used last; block 1 least recently
  EXPECT_EQ(Touch(kImageCacheBlocks), 1u);
  EXPECT_EQ(Touch(0), 0u);
  EXPECT_EQ(Touch(2), 0u);
  EXPECT_EQ(Touch(1), 1u);  // given away for the new block
  EXPECT_EQ(reads_.back(), 1u);
}

TEST_F(ImageBlockCache, ABlockWhoseReadFailedIsReadAgainWhenWanted) {
  Open(100 * kImageBlockSize, 5);
  uint8_t byte = 0;
  EXPECT_EQ(ReadImage(source_.get(), 5 * kImageBlockSize, &byte, 1), 0u);
  EXPECT_EQ(source_->faults, 1u);
  EXPECT_EQ(source_->fault, "Input/output error");
  EXPECT_EQ(Touch(5), 1u);
  EXPECT_EQ(Touch(5), 0u);
}

TEST_F(ImageBlockCache, ReadsAcrossBlocksAndTheShortLastBlockGiveTheImagesBytes) {
  const uint64_t size = 3 * kImageBlockSize + 100;
  Open(size);
  std::vector<uint8_t> got(300);
  // Across the border of blocks 0 and 1, then over the image's end.
  ASSERT_EQ(ReadImage(source_.get(), kImageBlockSize - 150, got.data(), 300), 300u);
  for (size_t i = 0; i < 300; ++i) ASSERT_EQ(got[i], ByteAt(kImageBlockSize - 150 + i)) << i;
  ASSERT_EQ(ReadImage(source_.get(), size - 40, got.data(), 300), 40u);
  for (size_t i = 0; i < 40; ++i) ASSERT_EQ(got[i], ByteAt(size - 40 + i)) << i;
  EXPECT_EQ(ReadImage(source_.get(), size, got.data(), 1), 0u);
  EXPECT_EQ(source_->faults, 0u);
}

}  // namespace
