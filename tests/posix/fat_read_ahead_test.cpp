// The FAT reader's read ahead: listing a directory names every cluster of
// each subdirectory's chain, in the chain's order (as mshowfat gives it),
// and a FAT read that fails on the way is no fault of that listing, while
// the subdirectory's own listing still meets it. Fixtures made by mkfs.fat
// and mtools.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "common/scratch.h"
#include "common/skip.h"
#include "images/fat_volume.h"

namespace {

// A host image file whose bytes in [failFrom, failTo) cannot be read, and
// which notes the offsets it is told it will be read at.
class NotedBytes : public ImageBytes {
 public:
  NotedBytes(int fd, uint64_t failFrom, uint64_t failTo, std::vector<uint64_t>* ahead)
      : fd_(fd), failFrom_(failFrom), failTo_(failTo), ahead_(ahead) {}
  ~NotedBytes() override { ::close(fd_); }
  size_t ReadAt(uint64_t offset, uint8_t* out, size_t n, std::string* fault) override {
    size_t wanted = n;
    if (offset < failTo_ && offset + n > failFrom_) n = offset < failFrom_ ? failFrom_ - offset : 0;
    ssize_t got = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (n < wanted) *fault = "Input/output error";
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
  void ReadAhead(const uint64_t* offsets, size_t count) override {
    ahead_->insert(ahead_->end(), offsets, offsets + count);
  }

 private:
  int fd_;
  uint64_t failFrom_, failTo_;
  std::vector<uint64_t>* ahead_;
};

class FatReadAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::HaveTool("mkfs.fat mmd mcopy mshowfat")) SKIP_OR_FAIL("mkfs.fat or mtools missing");
    dir_ = work_.path();
    // Clusters of one sector; DIRA's files come in two goes, DIRB's between
    // them, so DIRA's three clusters lie in two runs.
    ASSERT_TRUE(
        test::ShellInUtc(dir_,
                         "mkfs.fat -C -s 1 -F 16 fd.img 8192 && mmd -i fd.img ::/DIRA ::/DIRB && "
                         "for i in $(seq 10 49); do echo $i > A$i.TXT; echo $i > B$i.TXT; done && "
                         "mcopy -i fd.img A1*.TXT ::/DIRA/ && mcopy -i fd.img B*.TXT ::/DIRB/ && "
                         "mcopy -i fd.img A[2-4]*.TXT ::/DIRA/",
                         true));
  }
  // The clusters of a file's chain as mshowfat lists them ("<2-4> <9>").
  std::vector<uint32_t> Chain(const std::string& path) {
    std::string text = test::ShellOutput(dir_, "mshowfat -i fd.img ::/" + path);
    std::vector<uint32_t> clusters;
    std::regex run(R"(<(\d+)(?:-(\d+))?>)");
    for (std::sregex_iterator it(text.begin(), text.end(), run), end; it != end; ++it) {
      uint32_t first = std::stoul((*it)[1]);
      uint32_t last = (*it)[2].matched ? std::stoul((*it)[2]) : first;
      for (uint32_t c = first; c <= last; ++c) clusters.push_back(c);
    }
    return clusters;
  }
  // Opens fd.img as one FAT volume whose bytes [failFrom, failTo) fail,
  // the faults of opening it forgotten.
  void Open(uint64_t failFrom = 0, uint64_t failTo = 0) {
    int fd = ::open((dir_ + "/fd.img").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t size = static_cast<uint64_t>(::lseek(fd, 0, SEEK_END));
    UseImageBytes(std::make_unique<NotedBytes>(fd, failFrom, failTo, &ahead_), size, "fd.img",
                  &source_);
    ASSERT_TRUE(MountFatVolume(&source_, 0, &volume_));
    source_.faults = 0;
  }
  uint64_t Offset(uint32_t cluster) const {
    return volume_.dataOffset + uint64_t{cluster - 2} * volume_.clusterBytes;
  }

  test::TempDir work_{"fat-read-ahead"};
  std::string dir_;
  std::vector<uint64_t> ahead_;
  ImageSource source_;
  FatVolume volume_;
};

TEST_F(FatReadAhead, EveryClusterOfEachSubdirectoryIsNamedInChainOrder) {
  std::vector<uint32_t> a = Chain("DIRA"), b = Chain("DIRB");
  ASSERT_EQ(a.size(), 3u);
  ASSERT_NE(a[1], a[0] + 1) << "DIRA's chain lies in one run";
  Open();
  std::vector<DosEntry> root;
  ListFatDirectory(volume_, 0, &root);
  std::vector<uint64_t> expected;
  for (uint32_t c : a) expected.push_back(Offset(c));
  for (uint32_t c : b) expected.push_back(Offset(c));
  EXPECT_EQ(ahead_, expected);
  EXPECT_EQ(source_.faults, 0u);
}

TEST_F(FatReadAhead, AFatReadThatFailsAheadIsTheSubdirectorysFaultNotItsParents) {
  std::vector<uint32_t> a = Chain("DIRA");
  ASSERT_EQ(a.size(), 3u);
  Open();
  // The FAT16 entry that leads from DIRA's first cluster to its second.
  uint64_t entry = volume_.fatOffset + uint64_t{a[0]} * 2;
  Open(entry, entry + 2);
  std::vector<DosEntry> root;
  ListFatDirectory(volume_, 0, &root);
  EXPECT_EQ(source_.faults, 0u) << source_.fault;
  ASSERT_FALSE(ahead_.empty());
  EXPECT_EQ(ahead_[0], Offset(a[0]));
  std::vector<DosEntry> inside;
  ListFatDirectory(volume_, a[0], &inside);
  EXPECT_GT(source_.faults, 0u);
  EXPECT_EQ(source_.fault, "Input/output error");
}

}  // namespace
