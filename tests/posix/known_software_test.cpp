// The known-software services on the host: a source opened by its path,
// the reason of a refusal cut to the caller's buffer, and the index line of
// an RDS 2.x folder on standard error.
#include "platform/known_software.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "common/scratch.h"
#include "identify/rds_folder.h"

namespace {

// Writes small source files into a scratch directory, opens them through OpenKnownSoftware and
// checks the result, the lookup or the text that comes back. The open source is state shared by
// the whole process, since LookUpKnownSoftware and CloseKnownSoftware take no handle. TearDown
// therefore closes it after each test, even one that an ASSERT stopped halfway, so that no source
// leaks into the next.
class KnownSoftwareHost : public ::testing::Test {
 protected:
  void TearDown() override { CloseKnownSoftware(); }
  void Write(const std::string& relative, const std::string& bytes) {
    scratch.write(relative, bytes);
  }
  test::TempDir scratch{"talvikon-known"};
  // Must stay declared after scratch: members are initialised in declaration order, and this one
  // reads scratch's path.
  std::string dir = scratch.path();
  char message[200];
};

TEST_F(KnownSoftwareHost, AMastersCsvIsOpenedByItsPath) {
  Write("masters.csv",
        "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
        "host_path,crc32,md5,sha1,sha256\r\n"
        "WordPerfect 5.1,2026-01-05T10:00:00+01:00,A:,A:\\,SETUP,EXE,23528,1991-11-05,12:00:00,"
        "????,A:\\INSTALL.ZIP,d1.img::\\INSTALL.ZIP,3f2b81b1,,,\r\n");
  ASSERT_EQ(OpenKnownSoftware((dir + "/masters.csv").c_str(), dir.c_str(), message, sizeof message),
            KnownOpen::kOpened)
      << message;
  KnownProduct product;
  // The row holds SETUP and EXE in separate columns and the query asks for setup.exe, so the name
  // has to match joined and without regard to case.
  ASSERT_EQ(LookUpKnownSoftware({"setup.exe", 23528, "3f2b81b1", "", ""}, &product),
            KnownLookup::kFound);
  EXPECT_STREQ(product.product, "WordPerfect 5.1");
  EXPECT_STREQ(KnownMatchText(product.match), "crc32+size+name");
  CloseKnownSoftware();
  EXPECT_EQ(LookUpKnownSoftware({"setup.exe", 23528, "3f2b81b1", "", ""}, &product),
            KnownLookup::kUnknown);
}

TEST_F(KnownSoftwareHost, TheReasonOfARefusalIsCutToTheBuffer) {
  Write("notes.txt", "nothing to see\n");
  const std::string path = dir + "/notes.txt";
  char small[24];
  EXPECT_EQ(OpenKnownSoftware(path.c_str(), dir.c_str(), small, sizeof small),
            KnownOpen::kNotUsable);
  // 24 bytes hold 23 characters and the closing NUL. The reason starts with the path, so this
  // holds only while the path has at least 23 characters.
  EXPECT_EQ(std::string(small), path.substr(0, sizeof small - 1));
  EXPECT_EQ(OpenKnownSoftware(path.c_str(), dir.c_str(), message, sizeof message),
            KnownOpen::kNotUsable);
  // 34 is the length of the fixed text after the path; change both together.
  EXPECT_EQ(std::string(message).substr(0, path.size() + 34),
            path + ": not a known-software source; one");
}

// The build of an RDS 2.x folder's index says so on standard error, where
// the program's warnings before the screen go.
TEST_F(KnownSoftwareHost, TheIndexLineGoesToStandardError) {
  Write("rds/NSRLFile.txt",
        "\"SHA-1\",\"MD5\",\"CRC32\",\"FileName\",\"FileSize\",\"ProductCode\","
        "\"OpSystemCode\",\"SpecialCode\"\r\n");
  Write("rds/NSRLProd.txt", "");
  Write("rds/NSRLMfg.txt", "");
  const std::string errors = dir + "/stderr.txt";
  int saved = ::dup(2);
  int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  // The result is kept rather than asserted here, because a failing ASSERT returns at once and
  // would leave descriptor 2 pointing at the file.
  bool opened = OpenKnownSoftware((dir + "/rds").c_str(), (dir + "/rds").c_str(), message,
                                  sizeof message) == KnownOpen::kOpened;
  ::dup2(saved, 2);
  ::close(saved);
  ::close(file);
  ASSERT_TRUE(opened) << message;
  std::ifstream in(errors);
  std::string line;
  std::getline(in, line);
  const std::string index = RdsIndexPath(dir + "/rds", dir + "/rds");
  const std::string start = "talvikon: indexing the RDS 2.x folder " + dir +
                            "/rds (NSRLFile.txt 0.0 MB) into " + index +
                            ", kept for later audits... 0 files, ";
  EXPECT_EQ(line.substr(0, start.size()), start);
  // Size and time vary between runs, so only their form is checked, as in "0.1 MB, 0.02 s".
  EXPECT_TRUE(std::regex_match(line.substr(start.size()), std::regex("0\\.[0-9] MB, [0-9.]+ s")))
      << line;
  EXPECT_FALSE(std::getline(in, line)) << line;
}

}  // namespace
