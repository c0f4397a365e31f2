// Seeks from the start and to the end of a file, which the ZIP reader uses
// to reach a central directory and to come back to the walk.
#include <string>

#include "dos_test_tree.h"

namespace {

class FileSeek : public DosTree {};

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST_F(FileSeek, ReadsFollowSeeksFromTheStartAndTheEndGivesTheSize) {
  const std::string content = Pattern(100000);
  MakeFile("data.bin", content);
  int handle = DosOpenFile("C:\\DATA.BIN", "rb");
  ASSERT_GE(handle, 0);
  uint64_t size = 0;
  ASSERT_TRUE(DosSeekToEnd(handle, &size));
  EXPECT_EQ(size, content.size());
  char byte;
  EXPECT_EQ(DosReadFile(handle, &byte, 1), 0);
  // Back to the front, inside the buffer just read, far ahead, backwards.
  for (size_t offset : {size_t{0}, size_t{100}, size_t{90000}, size_t{5}, size_t{99990}}) {
    ASSERT_TRUE(DosSeekFromStart(handle, offset));
    std::string got(10, '\0');
    ASSERT_EQ(DosReadFile(handle, got.data(), got.size()), 10) << offset;
    EXPECT_EQ(got, content.substr(offset, 10)) << offset;
  }
  EXPECT_TRUE(DosSeekFromStart(handle, 1u << 30));  // past the end reads nothing
  EXPECT_EQ(DosReadFile(handle, &byte, 1), 0);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_FALSE(DosSeekToEnd(handle, &size));
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  EXPECT_FALSE(DosSeekFromStart(handle, 0));
}

TEST_F(FileSeek, TheEndOfAFileBeingWrittenCountsWhatWaitsToGoOut) {
  int handle = DosOpenFile("C:\\OUT.TK!", "wb");
  ASSERT_GE(handle, 0);
  ASSERT_EQ(DosWriteFile(handle, "abc", 3), 3);  // no line end: still waiting
  uint64_t size = 0;
  ASSERT_TRUE(DosSeekToEnd(handle, &size));
  EXPECT_EQ(size, 3u);
  ASSERT_TRUE(DosSeekFromStart(handle, 1));
  ASSERT_EQ(DosWriteFile(handle, "X\r\n", 3), 3);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(ReadHostFile("OUT.TK!"), "aX\r\n");
}

}  // namespace
