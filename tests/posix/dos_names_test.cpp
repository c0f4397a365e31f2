// DOS names of host names: names that fit keep them, the rest get aliases
// that are stable and never turn a file into a program or an archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/hostfs/dos_view.h"

namespace {

struct NameCase {
  const char* host;
  const char* dos;
};

// All of these lie in one directory, so each alias number is decided by the
// names around it.
const NameCase kOneDirectory[] = {
    {"README.TXT", "README.TXT"},         // fits and is first in byte order
    {"readme.txt", "README~1.TXT"},       // upper-cases to a name already taken
    {"lower.c", "LOWER.C"},               // 8.3 in lower case fits
    {"abcdefgh.ijk", "ABCDEFGH.IJK"},     // exactly 8.3
    {"Program Data", "PROGRA~1"},         // long names, same base: byte order decides
    {"Program Files", "PROGRA~2"},        //
    {"a b.c", "AB~1.C"},                  // spaces dropped
    {".bashrc", "BASHRC~1"},              // leading dot dropped
    {".config.old", "CONFIG~1.OLD"},      //
    {"archive.tar.gz", "ARCHIV~1.GZ"},    // extension after the last dot
    {"na\xC3\xAFve.txt", "NA_VE~1.TXT"},  // one '_' per non-ASCII character
    {"a+b=c.txt", "A_B_C~1.TXT"},         // characters DOS does not allow
    {"x[1].dat", "X_1_~1.DAT"},           //
    {"file.", "FILE~1"},                  // a trailing dot is no extension
    {"...", "_~1"},                       // nothing left of the name
    {"tool.exe2", "TOOL~1.EX~"},          // no program from a longer extension
    {"data.accdb", "DATA~1.AC~"},         //
    {"objects.pack", "OBJECT~1.PAC"},     // PAC is no archive
    {"x.zipx", "X~1.ZI~"},                //
    {"my setup.exe", "MYSETU~1.EXE"},     // the host name does end in .exe
    {"Old Files.Zip", "OLDFIL~1.ZIP"},    // case-insensitive
    {"setup.EXE", "SETUP.EXE"},           //
};

TEST(DosNames, EachHostNameGetsItsNameOrAlias) {
  std::vector<std::string_view> hosts;
  for (const NameCase& c : kOneDirectory) hosts.emplace_back(c.host);
  std::vector<std::string> names = DosNamesFor(hosts);
  ASSERT_EQ(names.size(), hosts.size());
  for (size_t i = 0; i < hosts.size(); ++i)
    EXPECT_EQ(names[i], kOneDirectory[i].dos) << "host name " << kOneDirectory[i].host;
}

TEST(DosNames, SameNamesInAnyReadOrderGiveSameAliases) {
  std::vector<std::string_view> forward, backward;
  for (const NameCase& c : kOneDirectory) forward.emplace_back(c.host);
  backward.assign(forward.rbegin(), forward.rend());
  std::vector<std::string> a = DosNamesFor(forward), b = DosNamesFor(backward);
  for (size_t i = 0; i < forward.size(); ++i) EXPECT_EQ(a[i], b[forward.size() - 1 - i]);
}

TEST(DosNames, FittingNameClaimsBeforeAliasesAndNumbersSkipIt) {
  std::vector<std::string> names =
      DosNamesFor({"longfilename1.txt", "LONGFI~1.TXT", "longfilename2.txt"});
  EXPECT_EQ(names, (std::vector<std::string>{"LONGFI~2.TXT", "LONGFI~1.TXT", "LONGFI~3.TXT"}));
}

TEST(DosNames, TenthAliasShortensTheBase) {
  std::vector<std::string> hosts;
  for (int i = 1; i <= 11; ++i) hosts.push_back("verylongname" + std::to_string(100 + i) + ".txt");
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  std::vector<std::string> names = DosNamesFor(views);
  EXPECT_EQ(names[0], "VERYLO~1.TXT");
  EXPECT_EQ(names[8], "VERYLO~9.TXT");
  EXPECT_EQ(names[9], "VERYL~10.TXT");
  EXPECT_EQ(names[10], "VERYL~11.TXT");
}

TEST(DosNames, ManyAliasesOfOneBaseStayUniqueAndQuick) {
  std::vector<std::string> hosts;
  for (int i = 0; i < 50000; ++i) hosts.push_back("same prefix " + std::to_string(i) + ".log");
  std::vector<std::string_view> views(hosts.begin(), hosts.end());
  std::vector<std::string> names = DosNamesFor(views);
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  EXPECT_EQ(names[0], "SAMEPR~1.LOG");  // "same prefix 0.log" is first in byte order
  for (const std::string& name : names) EXPECT_LE(name.size(), 12u) << name;
}

TEST(DosCharacters, LabelTextKeepsOnlyDosCharacters) {
  EXPECT_EQ(DosCharacters("My Disk.2024"), "MY_DISK_2024");
  EXPECT_EQ(DosCharacters("~!#$%&'()-@^_`{}"), "~!#$%&'()-@^_`{}");
  EXPECT_EQ(DosCharacters("\x01\x1b[2J"), "___2J");
  EXPECT_EQ(DosCharacters("\xE2\x82\xAC"
                          "5"),
            "_5");  // euro sign, then 5
}

}  // namespace
