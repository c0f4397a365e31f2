// The files a command line names are host paths: --output and --csv of any
// length up to PATH_MAX, relative or absolute, with any bytes but NUL, never
// looked up as DOS names; the output field offers such a path in its own
// form; a file that cannot be opened is named with the host's reason; and
// every CSV row gives the run's start in the zone of the run.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "batch_support.h"
#include "common/skip.h"
#include "e2e_support.h"

namespace {

using e2e::Outcome;
using e2e::RunTalvikon;

class HostPathsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("COMMAND.COM", std::string(47845, 'c'));
    drive.write("DOS/FORMAT.COM", std::string(100, 'f'));
    ASSERT_TRUE(e2e::ShellInUtc(drive.path(), "touch -d '1991-04-09 05:00:00' COMMAND.COM DOS/*"));
  }
  std::vector<std::string> Batch(std::vector<std::string> more) const {
    std::vector<std::string> arguments = {
        "--batch", "--drives=C=" + drive.path(), "--display", "N", "--id", "LAB PC"};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return arguments;
  }
  // The listing's entry lines, and the CSV's rows without who and when.
  static std::vector<std::string> Entries(const std::string& listing) {
    std::vector<std::string> entries;
    for (const std::string& line : e2e::ListingLines(listing))
      if (e2e::IsEntryLine(line)) entries.push_back(line);
    return entries;
  }
  static std::vector<std::string> RowsAfterWhoAndWhen(const std::string& csv) {
    static const std::regex whoAndWhen(R"(^LAB PC,[^,]+,)");
    std::vector<std::string> rows;
    for (const std::string& row : e2e::ListingLines(csv))
      rows.push_back(std::regex_replace(row, whoAndWhen, ""));
    return rows;
  }
  e2e::TempDir drive, work;
};

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::vector<std::string> kEntries = {
    "COMMAND  COM    47845   9-04-91   5:00a  ---a     C:\\",
    "FORMAT   COM      100   9-04-91   5:00a  ---a     C:\\DOS\\",
};

// A directory path of exactly length bytes under base, made of long names.
std::string DeepDirectory(const std::string& base, size_t length) {
  std::string path = base;
  while (path.size() + 1 < length) {
    size_t room = length - path.size() - 1;
    path += "/" + std::string(room > 200 ? 200 : room, 'd');
  }
  return path;
}

TEST_F(HostPathsE2e, OutputAndCsvTakeAnyHostPath) {
  // The longest path the host opens: PATH_MAX - 1 bytes.
  const std::string deep = DeepDirectory(work.path() + "/deep", PATH_MAX - 1 - 10);
  ASSERT_TRUE(e2e::ShellInUtc(work.path(), "mkdir -p '" + deep + "'"));
  const std::string cases[] = {
      deep + "/LIST.TK!!",                            // 4095 bytes
      "reports/2026/12/25/web-01.TK!",                // relative, from the current directory
      work / "caf\xc3\xa9 \xc3\xa9t\xc3\xa9.TK!",     // UTF-8
      work / "~audit {1}|\ttab.TK!",                  // bytes the field would refuse
      "/" + work.path().substr(1) + "//./x/../y.TK!"  // as the host reads it
  };
  ASSERT_EQ(cases[0].size(), size_t{PATH_MAX - 1});
  work.mkdir("reports/2026/12/25");
  work.mkdir("x");
  for (const std::string& path : cases) {
    const std::string csv = path.size() < PATH_MAX - 5 ? path + ".csv" : deep + "/L.csv";
    Outcome outcome = RunTalvikon(Batch({"--output", path, "--csv", csv}), work);
    ASSERT_EQ(outcome.status, 0) << path << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, "") << path;
    const std::string listing = path[0] == '/' ? path : work / path;
    const std::string table = csv[0] == '/' ? csv : work / csv;
    EXPECT_EQ(Entries(ReadHostFile(listing)), kEntries) << path;
    std::vector<std::string> rows = RowsAfterWhoAndWhen(ReadHostFile(table));
    ASSERT_EQ(rows.size(), 3u) << path;
    EXPECT_EQ(rows[1],
              "C:,C:\\,COMMAND,COM,47845,1991-04-09,05:00:00,---a,," + drive / "COMMAND.COM");
  }
  EXPECT_TRUE(work.exists("y.TK!"));
}

// A name on the command line is the host's, not a DOS name: an existing
// "lab3.tk!" is not the file "LAB3.TK!" names, and is left as it is.
TEST_F(HostPathsE2e, ACommandLineNameIsNotLookedUpAsADosName) {
  work.write("lab3.tk!", "another listing");
  work.write("lab3.csv", "another table");
  Outcome outcome = RunTalvikon(Batch({"--output", "LAB3.TK!", "--csv", "LAB3.CSV"}), work);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Entries(work.read("LAB3.TK!")), kEntries);
  EXPECT_EQ(work.read("lab3.tk!"), "another listing");
  EXPECT_EQ(work.read("lab3.csv"), "another table");
}

TEST_F(HostPathsE2e, AFileThatCannotBeOpenedIsNamedWithTheHostsReason) {
  work.mkdir("sub");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  };
  const std::string tryHelp = "Try 'talvikon --help' for more information.\n";
  const Case cases[] = {
      {{"--output", "nodir/x.TK!"},
       "talvikon: Unable to open nodir/x.TK! (error 3: path not found): No such file or "
       "directory\n"},
      {{"--output", "/dev/null/x.TK!"},
       "talvikon: Unable to open /dev/null/x.TK! (error 3: path not found): Not a directory\n"},
      {{"--output", "sub"},
       "talvikon: Unable to open sub (error 5: access error): Is a directory\n"},
      {{"--output", "sub/"},
       "talvikon: Unable to open sub/ (error 5: access error): Is a directory\n"},
      {{"--output", "OK.TK!", "--csv", "nodir/x.csv"},
       "talvikon: Unable to open nodir/x.csv (error 3: path not found): No such file or "
       "directory\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = RunTalvikon(Batch(c.arguments), work);
    EXPECT_EQ(outcome.status, 1) << c.arguments[1];
    EXPECT_EQ(outcome.err, c.err);
  }
  // A diskette image that is not there is named with the host's reason too.
  Outcome missing = RunTalvikon(Batch({"--drive", "A", "x.img"}), work);
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "talvikon: cannot access 'x.img': No such file or directory\n" + tryHelp);
}

TEST_F(HostPathsE2e, AListingOnAReadOnlyFileSystemIsNamedWithTheHostsReason) {
  work.mkdir("ro");
  // A read-only tmpfs in a mount namespace of its own, where the host allows one.
  std::string line = "cd '" + work.path() + "' && unshare -m sh -c 'mount -t tmpfs -o ro none ro " +
                     "2>/dev/null || exit 77; exec \"$0\" \"$@\" </dev/null >out 2>err' '" +
                     TALVIKON_BINARY + "' --batch --drives=C=" + drive.path() +
                     " --id LAB --output ro/X.TK! 2>/dev/null";
  int status = std::system(line.c_str());
  if (!work.exists("err")) SKIP_OR_FAIL("no mount namespace here to make a read-only file system");
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(work.read("err"),
            "talvikon: Unable to open ro/X.TK! (error 5: access error): Read-only file system\n");
}

// The output field offers the command line's path in its form: a long path
// by its end, a character it cannot show as '?'. Enter on the offer takes the
// command line's file; a name typed instead is a DOS name.
TEST_F(HostPathsE2e, TheOutputFieldOffersTheCommandLinesPath) {
  const std::string longPath = work / "audits/2026/12/25/rather-long-folder-of-reports/web-01.TK!";
  const std::string utf8Path = work / "caf\xc3\xa9.TK!";
  work.mkdir("audits/2026/12/25/rather-long-folder-of-reports");
  struct Case {
    std::string path;     // --output
    std::string offered;  // the field's text
    std::string typed;    // "" for Enter on the offer
    std::string written;  // the file the listing goes to
  };
  const Case cases[] = {
      {longPath, "..." + longPath.substr(longPath.size() - 55), "", longPath},
      {utf8Path, work.path() + "/caf?.TK!", "", utf8Path},
      {longPath, "..." + longPath.substr(longPath.size() - 55), "TYPED.TK!", work / "TYPED.TK!"},
  };
  for (const Case& c : cases) {
    std::string field = c.offered;
    field.resize(58, '_');
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    launch.arguments = {"--output", c.path};
    auto screen = e2e::StartTalvikon(launch);
    ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
    for (const char* keys : {"\r", "\r", "\r", "LAB PC\r"}) screen->type(keys);
    ASSERT_TRUE(screen->waitForRow(8, e2e::Row(" Output file name: [" + field + "]")) &&
                screen->settle())
        << screen->row(8);
    screen->type((c.typed.empty() ? "" : std::string(58, '\x7f') + c.typed) + "\r");
    ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain, 20000)) << screen->row(24);
    std::string echo = c.typed.empty() ? c.offered : c.typed;
    echo.resize(58, ' ');
    EXPECT_EQ(screen->row(8), e2e::Row(" Output file name:  " + echo + " "));
    screen->type("n");
    EXPECT_EQ(screen->waitExit(10000), 0);
    EXPECT_EQ(Entries(ReadHostFile(c.written)), kEntries) << c.written;
    ::unlink(c.written.c_str());
  }
  EXPECT_FALSE(work.exists("caf?.TK!"));
}

// Drive map entries may be relative (from the current directory) and may
// hold the map's separators quoted with a backslash, in --drives and in
// TALVIKON_DRIVES alike.
TEST_F(HostPathsE2e, DriveMapEntriesMayBeRelativeAndQuoteTheirSeparators) {
  work.write("trees/pc 2/GAMES/DOOM.EXE", "MZ");
  work.write("odd;dir,with\\slash/TOOL.COM", "MZ");
  ASSERT_TRUE(e2e::ShellInUtc(work.path(),
                              "touch -d '1991-04-09 05:00:00' 'trees/pc 2/GAMES/DOOM.EXE' "
                              "'odd;dir,with\\slash/TOOL.COM'"));
  const std::string map = "C=trees/pc 2;D=" + work.path() + "/odd\\;dir\\,with\\\\slash,fixed";
  for (bool inVariable : {false, true}) {
    e2e::Streams streams;
    std::vector<std::string> arguments = {"--batch", "--id",  "LAB PC",
                                          "--csv",   "M.CSV", "--overwrite"};
    if (inVariable)
      streams.env = {{"TALVIKON_DRIVES", map}};
    else
      arguments.push_back("--drives=" + map);
    Outcome outcome = RunTalvikon(arguments, work, streams);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    std::vector<std::string> rows = RowsAfterWhoAndWhen(work.read("M.CSV"));
    ASSERT_EQ(rows.size(), 3u) << work.read("M.CSV");
    EXPECT_EQ(rows[1], "C:,C:\\GAMES\\,DOOM,EXE,2,1991-04-09,05:00:00,---a,," +
                           work / "trees/pc 2/GAMES/DOOM.EXE");
    EXPECT_EQ(rows[2], "D:,D:\\,TOOL,COM,2,1991-04-09,05:00:00,---a,,\"" +
                           work / "odd;dir,with\\\\slash/TOOL.COM\"");
  }
}

// The run's start in the zone of the run, as date(1) gives the time then.
TEST_F(HostPathsE2e, EveryRowGivesTheRunsStartWithItsZoneOffset) {
  const std::string zones[] = {"UTC", "<+0530>-5:30", "<-0330>3:30",
                               "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0"};
  for (const std::string& zone : zones) {
    e2e::Streams streams;
    streams.timeZone = zone;
    std::string before = e2e::DateNow(zone);
    Outcome outcome = RunTalvikon(Batch({"--csv", "T.CSV", "--overwrite"}), work, streams);
    std::string after = e2e::DateNow(zone);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> rows = e2e::ListingLines(work.read("T.CSV"));
    ASSERT_EQ(rows.size(), 3u);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(rows[1], at, std::regex(R"(^LAB PC,([^,]+),C:,)"))) << rows[1];
    EXPECT_LE(before, at[1].str()) << zone;
    EXPECT_LE(at[1].str(), after) << zone;
    EXPECT_EQ(rows[2].substr(0, at[0].length()), at[0].str()) << "one start for the whole run";
  }
}

}  // namespace
