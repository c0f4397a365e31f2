// Hostile names through the built program: control bytes and CP437 letters
// in a FAT image's names, member names a spreadsheet would evaluate, host
// names that are not UTF-8, a host path longer than 8,191 bytes, and the
// same archive path on two diskettes. The listing shows no control byte,
// and the CSV file is read back by Python's csv module (fixtures/
// csv_check.py) as valid UTF-8 whose only control characters end its rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "batch_process.h"
#include "e2e_support.h"

namespace {

class CsvTextE2e : public ::testing::Test {
 protected:
  void Shell(const std::string& command) {
    ASSERT_TRUE(e2e::ShellInUtc(work.path(), command)) << command;
  }
  e2e::BatchOutcome Batch(std::vector<std::string> arguments) const {
    e2e::BatchLaunch launch;
    launch.arguments = {"--batch", "--id", "LAB PC", "--output", "L.TK!", "--csv", "L.CSV"};
    launch.arguments.insert(launch.arguments.end(), arguments.begin(), arguments.end());
    launch.workingDirectory = work.path();
    return e2e::RunBatch(launch);
  }
  // The listing's program and member lines (a long member name pushes the
  // columns of its line).
  std::vector<std::string> EntryLines() const {
    std::vector<std::string> entries;
    for (const std::string& line : e2e::ListingLines(work.read("L.TK!")))
      if (e2e::IsEntryLine(line) || line.find("  ????  >  ") != std::string::npos)
        entries.push_back(line);
    return entries;
  }
  // The CSV file's rows after its header, each checked by Python first,
  // from the drive on: every row begins with the machine ("LAB PC") and the
  // run's start, which hold no comma.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows = e2e::ListingLines(work.read("L.CSV"));
    EXPECT_EQ(e2e::PythonCsvRows(work / "L.CSV", 12), static_cast<int>(rows.size()));
    if (!rows.empty()) rows.erase(rows.begin());
    for (std::string& row : rows) {
      EXPECT_EQ(row.rfind("LAB PC,", 0), 0u) << row;
      row.erase(0, row.find(',', sizeof "LAB PC,") + 1);
    }
    return rows;
  }
  e2e::TempDir work;
};

// Bytes patched into a disk's directory entries: CR LF and DEL in file
// names, ESC in a directory's name, CP437's 90h (E acute), BEL in the
// label. The listing shows '?' for each control byte and walks the
// directory; the CSV converts CP437 in every DOS field, host_path too.
TEST_F(CsvTextE2e, ControlBytesAndCp437FromAFatImage) {
  Shell(
      "printf MZ > B.EXE && touch -d '1994-05-06 07:08' B.EXE && mformat -i fd.img -C -f 2880 -v "
      "LABEL :: && mmd -i fd.img ::/DIRX && mcopy -m -i fd.img B.EXE ::/DIRX/A.EXE && mcopy -m "
      "-i fd.img B.EXE ::/BXL.EXE && mcopy -m -i fd.img B.EXE ::/CAFE.EXE && mcopy -m -i fd.img "
      "B.EXE ::/DEL.COM");
  Shell(
      "python3 -c \"import sys; d = bytearray(open('fd.img', 'rb').read()); "
      "r = lambda old, at, new: d.__setitem__(slice(d.find(old) + at, d.find(old) + at + "
      "len(new)), "
      "new); r(b'DIRX    ', 3, b'\\x1b'); r(b'BXL     EXE', 1, b'\\r\\n'); "
      "r(b'CAFE    EXE', 3, b'\\x90'); r(b'DEL     COM', 2, b'\\x7f'); "
      "r(b'LABEL      \\x08', 3, b'\\x07'); open('fd.img', 'wb').write(d)\"");
  e2e::BatchOutcome outcome = Batch({"--drives=C=" + work / "fd.img" + ",fixed", "--drive", "C"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string columns = "        2   6-05-94   7:08a  ---a     C:\\";
  EXPECT_EQ(EntryLines(), (std::vector<std::string>{
                              "B??      EXE" + columns, "CAF\x90     EXE" + columns,
                              "DE?      COM" + columns, "A        EXE" + columns + "DIR?\\"}));
  EXPECT_NE(work.read("L.TK!").find("\r\nDrive C: 'LAB?L      '   Capacity:"), std::string::npos);
  const std::string image = work / "fd.img";
  const std::string fields = ",2,1994-05-06,07:08:00,---a,,";
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "C:,C:\\,B??,EXE" + fields + image + "::\\B\\x0D\\x0A.EXE",
                        "C:,C:\\,CAF\u00c9,EXE" + fields + image + "::\\CAF\u00c9.EXE",
                        "C:,C:\\,DE?,COM" + fields + image + "::\\DE\\x7F.COM",
                        "C:,C:\\DIR?\\,A,EXE" + fields + image + "::\\DIR\\x1B\\A.EXE",
                    }));
}

// Member names a spreadsheet would take for formulas, made by Python's
// zipfile: their name cells begin with a quote, so =1+1 stays text; the
// listing shows the names as stored.
TEST_F(CsvTextE2e, FormulaNamesInAnArchiveStayText) {
  work.mkdir("C");
  Shell(
      "python3 -c \"import zipfile; z = zipfile.ZipFile('C/TOOLS.ZIP', 'w'); "
      "[z.writestr(zipfile.ZipInfo(n, (1990, 3, 15, 1, 10, 0)), 'MZ') for n in "
      "('=1+1.EXE', '=HYPERLINK(\\\"http://x\\\",\\\"y\\\").EXE', '@SUM(A1).COM', '-2+3.BAT', "
      "'+1.PIF', 'PLAIN.EXE')]; z.close()\"");
  e2e::BatchOutcome outcome = Batch({"--drives=C=" + work / "C", "--drive", "C"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> names;
  for (const std::string& line : EntryLines()) names.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(names, (std::vector<std::string>{"=1+1", "=HYPERLINK(\"http://x\",\"y\")", "@SUM(A1)",
                                             "-2+3", "+1", "PLAIN"}));
  const std::string tail = ",2,1990-03-15,01:10:00,????,C:\\TOOLS.ZIP," + work / "C/TOOLS.ZIP";
  EXPECT_EQ(Rows(), (std::vector<std::string>{
                        "C:,C:\\,'=1+1,EXE" + tail,
                        "C:,C:\\,\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",EXE" + tail,
                        "C:,C:\\,'@SUM(A1),COM" + tail,
                        "C:,C:\\,'-2+3,BAT" + tail,
                        "C:,C:\\,'+1,PIF" + tail,
                        "C:,C:\\,PLAIN,EXE" + tail,
                    }));
}

// Host names with escape sequences, bytes that are not UTF-8, a C1 control
// in UTF-8, a line feed and a backslash: host_path writes each such byte
// \xHH (a backslash \\), keeps UTF-8 as it is, and every row stays one line.
TEST_F(CsvTextE2e, HostNamesThatAreNotTextAreEscaped) {
  struct Case {
    std::string name;  // of a program file in C:'s root
    std::string cell;  // its name in host_path
  };
  const Case cases[] = {
      {"caf\xc3\xa9.exe", "caf\xc3\xa9.exe"},
      {"\x1b[31mred.exe", "\\x1B[31mred.exe"},
      {"\xff\xfe.exe", "\\xFF\\xFE.exe"},
      {"\xc2\x9b"
       "csi.exe",
       "\\xC2\\x9Bcsi.exe"},
      {"new\nline.exe", "new\\x0Aline.exe"},
      {"back\\slash.exe", "back\\\\slash.exe"},
      {"tab\tbell\x07.exe", "tab\\x09bell\\x07.exe"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    work.write("C/" + c.name, "MZ");
    expected.push_back(work / "C/" + c.cell);
  }
  e2e::BatchOutcome outcome = Batch({"--drives=C=" + work / "C", "--drive", "C"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> hosts;
  for (const std::string& row : Rows()) hosts.push_back(row.substr(row.rfind(',') + 1));
  std::sort(hosts.begin(), hosts.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(hosts, expected);
}

// A tree whose host path is far longer than 8,191 bytes (long host names
// behind short DOS aliases): host_path is the whole path.
TEST_F(CsvTextE2e, AHostPathOfTenThousandBytesIsWrittenWhole) {
  const std::string level(200, 'n');
  std::string relative = "C";
  for (int depth = 0; depth < 50; ++depth) relative += "/" + level;
  Shell(
      "python3 -c \"import os; os.mkdir('C'); os.chdir('C'); "
      "[(os.mkdir('" +
      level + "'), os.chdir('" + level +
      "')) for _ in range(50)]; "
      "open('DEEP.EXE', 'w').write('MZ')\"");
  e2e::BatchOutcome outcome = Batch({"--drives=C=" + work / "C", "--drive", "C"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  std::vector<std::string> rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  const std::string host = work / relative + "/DEEP.EXE";
  ASSERT_GT(host.size(), 10000u);
  EXPECT_EQ(rows[0].substr(rows[0].rfind(',') + 1), host);
}

// Two diskettes that both hold A:\TOOLS.ZIP: each member row names its own
// diskette's image; an image named =D3.IMG begins its cells with a quote.
TEST_F(CsvTextE2e, EachDisketteNamesItsOwnImageForItsArchivesMembers) {
  Shell(
      "printf MZ > SETUP.EXE && touch -d '1990-03-15 01:10' SETUP.EXE && zip -q -X TOOLS.ZIP "
      "SETUP.EXE && for d in d1 d2 =d3; do mformat -i $d.img -C -f 720 :: && mcopy -m -i $d.img "
      "TOOLS.ZIP ::/TOOLS.ZIP || exit 1; done");
  e2e::BatchOutcome outcome = Batch({"--drive", "A", "d1.img", "d2.img", "=d3.img"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::string fields = "A:,A:\\,SETUP,EXE,2,1990-03-15,01:10:00,????,A:\\TOOLS.ZIP,";
  EXPECT_EQ(Rows(), (std::vector<std::string>{fields + "d1.img::\\TOOLS.ZIP",
                                              fields + "d2.img::\\TOOLS.ZIP",
                                              fields + "'=d3.img::\\TOOLS.ZIP"}));
}

}  // namespace
