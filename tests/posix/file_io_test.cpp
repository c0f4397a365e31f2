// DOS file services on the host: names resolved through the DOS view,
// whole writes, buffered reads with forward seeks, and DOS error numbers.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "common/skip.h"
#include "dos_test_tree.h"

namespace {

class FileIo : public DosTree {};

TEST_F(FileIo, NewFileKeepsTheNameAsTypedAndAppendAddsToIt) {
  int handle = DosOpenFile("C:\\Report.Tk!", "wb");
  ASSERT_GE(handle, 0);
  EXPECT_EQ(DosWriteFile(handle, "first\r\n", 7), 7);
  EXPECT_EQ(DosCloseFile(handle), 0);
  handle = DosOpenFile("c:\\REPORT.TK!", "ab");  // the DOS name finds the same file
  ASSERT_GE(handle, 0);
  EXPECT_EQ(DosWriteFile(handle, "second\r\n", 8), 8);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(ReadHostFile("Report.Tk!"), "first\r\nsecond\r\n");
  handle = DosOpenFile("C:\\REPORT.TK!", "wb");  // empties it
  ASSERT_GE(handle, 0);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(ReadHostFile("Report.Tk!"), "");
}

TEST_F(FileIo, ListingWrittenIsSeenByTheNextSearch) {
  FindRecord record;
  EXPECT_FALSE(DosFindFirst("C:\\*.TK!", 6, &record));
  int handle = DosOpenFile("C:\\TALVIKON.TK!", "wb");
  ASSERT_GE(handle, 0);
  ASSERT_EQ(DosWriteFile(handle, "abc", 3), 3);
  ASSERT_EQ(DosCloseFile(handle), 0);
  ASSERT_TRUE(DosFindFirst("C:\\*.TK!", 6, &record));
  EXPECT_EQ(Line(record), "TALVIKON.TK! 20 3");
}

TEST_F(FileIo, OpenThroughAnAliasReadsTheHostFile) {
  MakeDir("Program Files");
  MakeFile("Program Files/tools archive.zip", "PK\x03\x04");
  int handle = DosOpenFile("C:/PROGRA~1/TOOLSA~1.ZIP", "rb");
  ASSERT_GE(handle, 0);
  char bytes[8] = {};
  EXPECT_EQ(DosReadFile(handle, bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "PK\x03\x04");
  EXPECT_EQ(DosCloseFile(handle), 0);
}

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

TEST_F(FileIo, HeaderReadsAndForwardSeeksWalkTheFile) {
  const std::string content = Pattern(100000);
  MakeFile("data.bin", content);
  int handle = DosOpenFile("C:\\DATA.BIN", "rb");
  ASSERT_GE(handle, 0);
  // (seek before, bytes to read): inside the buffer, past it, and large reads.
  const size_t steps[][2] = {{0, 30}, {10, 4}, {5000, 46}, {20000, 30}, {0, 20000}, {3, 1}};
  size_t offset = 0;
  for (const auto& step : steps) {
    ASSERT_TRUE(DosSeekForward(handle, step[0]));
    offset += step[0];
    std::string got(step[1], '\0');
    ASSERT_EQ(DosReadFile(handle, got.data(), got.size()), static_cast<long>(step[1]));
    EXPECT_EQ(got, content.substr(offset, step[1])) << "at " << offset;
    offset += step[1];
  }
  char rest[100000];
  EXPECT_EQ(DosReadFile(handle, rest, sizeof rest), static_cast<long>(content.size() - offset));
  EXPECT_EQ(DosReadFile(handle, rest, sizeof rest), 0);
  EXPECT_TRUE(DosSeekForward(handle, 1u << 20));  // past the end is allowed
  EXPECT_EQ(DosReadFile(handle, rest, 10), 0);
  EXPECT_TRUE(DosSeekForward(handle, UINT64_MAX));
  EXPECT_EQ(DosReadFile(handle, rest, 10), 0);
  EXPECT_EQ(DosCloseFile(handle), 0);
}

struct NamedListing {
  std::string name;      // as typed at the output prompt
  std::string hostFile;  // the file it names
  const char* found;     // what the search with mask 06h finds, "" for nothing
};

// The existence test of a listing (Find First without wildcards) finds the
// very file that the open of the same name writes to, for every form of name;
// each open adds a byte, which the next search of that file shows.
TEST_F(FileIo, SearchForANameFindsTheFileItsOpenUses) {
  MakeDir("sub");
  MakeFile("listing-long.tk!", "13 bytes kept");
  MakeFile(".hid.tk!", "hidden");
  MakeFile("sub/listing-long.tk!", "in sub");
  MakeFile("empty.tk!", "");
  MakeFile("Mixed.Tk!", "mixed");
  ASSERT_EQ(::chdir(root.c_str()), 0);
  const NamedListing cases[] = {
      {"listing-long.tk!", "listing-long.tk!", "LISTIN~1.TK! 20 13"},
      {"LISTIN~1.TK!", "listing-long.tk!", "LISTIN~1.TK! 20 14"},
      {".hid.tk!", ".hid.tk!", "HID~1.TK!    22 6"},
      {"sub/listing-long.tk!", "sub/listing-long.tk!", "LISTIN~1.TK! 20 6"},
      {"C:\\SUB\\listing-long.tk!", "sub/listing-long.tk!", "LISTIN~1.TK! 20 7"},
      {root + "/listing-long.tk!", "listing-long.tk!", "LISTIN~1.TK! 20 15"},
      {"mixed.tk!", "Mixed.Tk!", "MIXED.TK!    20 5"},
      {"empty.tk!", "empty.tk!", "EMPTY.TK!    20 0"},
      {"listing-long", "listing-long", ""},  // "LISTING-" is no file here
  };
  for (const NamedListing& c : cases) {
    FindRecord record;
    bool found = DosFindFirst(c.name.c_str(), kAttrHidden | kAttrSystem, &record);
    EXPECT_EQ(found ? Line(record) : "", c.found) << c.name;
    std::string before = ReadHostFile(c.hostFile);
    int handle = DosOpenFile(c.name.c_str(), "ab");
    ASSERT_GE(handle, 0) << c.name;
    ASSERT_EQ(DosWriteFile(handle, "+", 1), 1);
    ASSERT_EQ(DosCloseFile(handle), 0);
    EXPECT_EQ(ReadHostFile(c.hostFile), (before == "(missing)" ? "" : before) + "+") << c.name;
  }
}

struct OpenErrorCase {
  const char* name;
  const char* mode;
  int error;
};

TEST_F(FileIo, FailedOpensGiveDosErrorNumbers) {
  MakeDir("dir");
  MakeFile("file.txt");
  ASSERT_EQ(::mkfifo(Path("pipe.zip").c_str(), 0644), 0);
  const OpenErrorCase cases[] = {
      {"C:\\MISSING.ZIP", "rb", kDosErrFileNotFound},
      {"C:\\NODIR\\OUT.TK!", "wb", kDosErrPathNotFound},
      {"C:\\FILE.TXT\\OUT.TK!", "wb", kDosErrPathNotFound},
      {"C:\\DIR", "rb", kDosErrAccessDenied},
      {"C:\\DIR", "wb", kDosErrAccessDenied},
      {"C:\\DIR\\", "wb", kDosErrAccessDenied},
      {"C:\\PIPE.ZIP", "rb", kDosErrAccessDenied},  // a fifo is no archive, and must not block
      {"Q:\\OUT.TK!", "wb", kDosErrPathNotFound},
  };
  for (const OpenErrorCase& c : cases) {
    errorNumber = 0;
    EXPECT_EQ(DosOpenFile(c.name, c.mode), -1) << c.name << " " << c.mode;
    EXPECT_EQ(errorNumber, c.error) << c.name << " " << c.mode;
  }
}

TEST_F(FileIo, WriteToFullDeviceFailsWithDiskFull) {
  int handle = DosOpenFile("/dev/full", "wb");
  if (handle < 0) SKIP_OR_FAIL("no /dev/full here (error " << errorNumber << ")");
  errorNumber = 0;
  EXPECT_EQ(DosWriteFile(handle, "line\r\n", 6), -1);
  EXPECT_EQ(errorNumber, kDosErrDiskFull);
  EXPECT_EQ(DosCloseFile(handle), 0);
}

TEST_F(FileIo, HandlesAreCheckedAndLimited) {
  char byte;
  errorNumber = 0;
  EXPECT_EQ(DosReadFile(99, &byte, 1), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  EXPECT_EQ(DosCloseFile(-1), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
  MakeFile("a.txt");
  std::vector<int> handles;
  int handle;
  while ((handle = DosOpenFile("C:\\A.TXT", "rb")) >= 0) handles.push_back(handle);
  EXPECT_EQ(errorNumber, kDosErrTooManyOpen);
  ASSERT_GE(handles.size(), 8u);
  EXPECT_EQ(DosWriteFile(handles[0], "x", 1), -1);  // opened for reading
  EXPECT_EQ(errorNumber, kDosErrAccessDenied);
  PosixCloseAllFiles();
  EXPECT_EQ(DosCloseFile(handles[0]), -1);
  EXPECT_EQ(errorNumber, kDosErrInvalidHandle);
}

// At exit and on a signal every whole line written stays; the start of a
// line whose end never came is dropped, so a listing holds whole lines only.
TEST_F(FileIo, CloseAllKeepsTheWholeLinesWritten) {
  int handle = DosOpenFile("C:\\KEEP.TK!", "wb");
  ASSERT_GE(handle, 0);
  ASSERT_EQ(DosWriteFile(handle, "kept", 4), 4);
  ASSERT_EQ(DosWriteFile(handle, " line\r\n", 7), 7);
  ASSERT_EQ(DosWriteFile(handle, "half a li", 9), 9);
  PosixCloseAllFiles();
  EXPECT_EQ(ReadHostFile("KEEP.TK!"), "kept line\r\n");
}

TEST_F(FileIo, ALineGoesOutWhenItEndsAndAtClose) {
  int handle = DosOpenFile("C:\\LINE.TK!", "wb");
  ASSERT_GE(handle, 0);
  ASSERT_EQ(DosWriteFile(handle, "NAME     EXT ", 13), 13);
  EXPECT_EQ(ReadHostFile("LINE.TK!"), "");
  ASSERT_EQ(DosWriteFile(handle, "C:\\\r\n", 5), 5);
  EXPECT_EQ(ReadHostFile("LINE.TK!"), "NAME     EXT C:\\\r\n");
  ASSERT_EQ(DosWriteFile(handle, "no line end", 11), 11);
  EXPECT_EQ(DosCloseFile(handle), 0);
  EXPECT_EQ(ReadHostFile("LINE.TK!"), "NAME     EXT C:\\\r\nno line end");
}

}  // namespace
