// A listing that cannot be written, through the terminal: a device that is
// always full, a file system that fills up during the run, a fifo whose
// reader leaves, and names that cannot be opened: in directories that are
// missing, read-only or not directories at all, and names with wildcards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;

const std::string kBackspaces(sizeof "TALVIKON.TK!" - 1, '\x7f');

// The fatal error report as the terminal shows it after the program ended,
// with the host's reason for the failure in its last line.
std::vector<std::string> FatalReportRows(int errorNumber, const std::string& message,
                                         const std::string& hostReason) {
  std::vector<std::string> rows = {
      Row("Error detected in program"), Row(""),
      Row("System Error Information:"), Row("   Error no : " + std::to_string(errorNumber)),
      Row("   Error msg: " + message),  Row(""),
      Row("Program Aborting"),          Row(hostReason),
  };
  rows.resize(25, Row(""));
  return rows;
}

// The dialogue up to the output prompt, then the name typed over the one offered.
void AnswerUpToTheOutputName(PtyScreen& screen, const std::string& outputName) {
  ASSERT_TRUE(e2e::WaitForDrivePrompt(screen));
  screen.type("c\r\r\rLAB PC\r");
  ASSERT_TRUE(e2e::WaitForPrompt(screen, 8, e2e::kOutputPrompt));
  screen.type(kBackspaces + outputName + "\r");
}

// The output field offering a name again after a refusal.
std::string OutputFieldRow(const std::string& name) {
  std::string field = name;
  field.resize(58, '_');
  return Row(" Output file name: [" + field + "]");
}

// Header dates, the snapshot's clock and the free space differ between two runs.
std::string Masked(const std::string& listing) {
  std::string out = std::regex_replace(listing, std::regex(R"(\d\d/\d\d/\d\d)"), "DD/MM/YY");
  out = std::regex_replace(out, std::regex(R"(\d\d:\d\d:\d\d)"), "hh:mm:ss");
  return std::regex_replace(out, std::regex(R"(Free Space: +\d+)"), "Free Space: <n>");
}

class ListingFaultsE2e : public ::testing::Test {
 protected:
  std::unique_ptr<PtyScreen> Start(bool unprivileged = false,
                                   std::vector<std::string> wrapper = {}) {
    e2e::Launch launch;
    launch.drives = "C=" + drive.path();
    launch.workingDirectory = work.path();
    launch.unprivileged = unprivileged;
    launch.wrapper = std::move(wrapper);
    return e2e::StartTalvikon(launch);
  }
  void ExpectFatalReport(PtyScreen& screen, int errorNumber, const std::string& message,
                         const std::string& hostReason) {
    EXPECT_EQ(screen.waitExit(10000), 1);
    EXPECT_EQ(e2e::ScreenRows(screen), FatalReportRows(errorNumber, message, hostReason));
    EXPECT_EQ(e2e::ModesLeftBehind(screen), "");
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

// /dev/full is found but empty, so it is opened without the overwrite
// question; its first write fails with ENOSPC, which DOS calls disk full.
TEST_F(ListingFaultsE2e, ListingOnDevFullEndsInTheReportOfDiskFull) {
  drive.write("DOS/FORMAT.COM", "x");
  auto screen = Start();
  AnswerUpToTheOutputName(*screen, "/dev/full");
  ExpectFatalReport(*screen, 39, "errnum = 39", "talvikon: /dev/full: No space left on device");
}

// The file reaches the size limit (ulimit -f, whose SIGXFSZ the program
// ignores): in the middle of a program line, of a page header, or of the
// drive summary at the end. The listing keeps every whole line written
// before the one that failed, the report names the cause and the terminal
// is given back.
TEST_F(ListingFaultsE2e, FileSizeLimitKeepsEveryWholeLineWrittenBeforeIt) {
  for (int f = 0; f < 600; ++f) drive.write("APPS/P" + std::to_string(1000 + f) + ".EXE", "MZ");
  auto good = Start();
  e2e::Answers answers;
  answers.drive = "C";
  answers.outputName = "GOOD.TK!";
  ASSERT_TRUE(e2e::AnswerPrompts(*good, answers));
  good->type("n");
  ASSERT_EQ(good->waitExit(5000), 0);
  const std::string full = work.read("GOOD.TK!");
  struct Case {
    const char* where;
    size_t limit;
  };
  const Case cases[] = {
      {"program line", full.find("\r\nP1300    EXE") + 2 + 20},
      {"page header", full.find("Page   5")},
      {"drive summary", full.find("Directories: 2  Files: 600") + 5},
  };
  const std::string limiter =
      std::string(TALVIKON_SOURCE_DIR) + "/tests/e2e/fixtures/file_size_limit.sh";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    ASSERT_LT(c.limit, full.size());
    auto screen = Start(false, {"/bin/sh", limiter, std::to_string(c.limit)});
    AnswerUpToTheOutputName(*screen, "CUT.TK!");
    ExpectFatalReport(*screen, 39, "errnum = 39", "talvikon: CUT.TK!: File too large");
    const std::string cut = work.read("CUT.TK!");
    EXPECT_EQ(cut.size(), full.rfind('\n', c.limit - 1) + 1);
    const std::string kept = Masked(cut);
    EXPECT_TRUE(kept == Masked(full).substr(0, kept.size())) << "not a prefix";
    std::filesystem::remove(work / "CUT.TK!");
  }
}

// Each refused name is shown with its DOS error and offered again; the run
// goes on with the first name that opens. Root would pass the permission
// check, so the program runs as an ordinary user (nobody, when root runs the tests).
TEST_F(ListingFaultsE2e, RefusedListingNamesAreAskedAgainWithTheDosError) {
  drive.write("DOS/FORMAT.COM", "x");
  work.mkdir("RO");
  work.write("FILE", "a file, not a directory");
  ASSERT_EQ(mkfifo((work / "PIPE.TK!").c_str(), 0666), 0);
  ASSERT_EQ(chmod((work / "PIPE.TK!").c_str(), 0666), 0);
  ASSERT_EQ(chmod(drive.path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(work.path().c_str(), 0777), 0);
  ASSERT_EQ(chmod((work / "RO").c_str(), 0555), 0);
  struct Case {
    std::string name;
    int error;
  };
  const Case cases[] = {
      {"NODIR/X.TK!", 3},  // path not found
      {"RO/X.TK!", 5},     // access denied
      {"FILE/X.TK!", 3},   // a path component that is a file
      {"RO", 5},           // a directory
      {"PIPE.TK!", 31},    // a fifo that no one reads
      {"Z:\\X.TK!", 3},    // a drive that does not exist
  };
  auto screen = Start(true);
  AnswerUpToTheOutputName(*screen, cases[0].name);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string refusal =
        Row(" Unable to open " + c.name + " (error " + std::to_string(c.error) + ")");
    ASSERT_TRUE(screen->waitFor([&] { return screen->row(24) == refusal; }) && screen->settle())
        << screen->row(24);
    EXPECT_EQ(screen->row(8), OutputFieldRow(c.name));
    std::string next = i + 1 < std::size(cases) ? cases[i + 1].name : "OK.TK!";
    screen->type(std::string(c.name.size(), '\x7f') + next + "\r");
  }
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(5000), 0);
  EXPECT_NE(work.read("OK.TK!").find("FORMAT   COM        1"), std::string::npos);
  EXPECT_FALSE(work.exists("RO/X.TK!"));
}

// DOS creates no file from a name with wildcards: the existence test may
// find another listing through the pattern, but the open then fails, and
// the listing that was found is left alone.
TEST_F(ListingFaultsE2e, NameWithWildcardsIsRefusedAndCreatesNoFile) {
  drive.write("DOS/FORMAT.COM", "x");
  work.write("OLD.TK!", "old listing\r\n");
  auto screen = Start();
  AnswerUpToTheOutputName(*screen, "*.TK!");
  ASSERT_TRUE(screen->waitForRow(24, "already exists") && screen->settle()) << screen->row(24);
  screen->type("o");
  ASSERT_TRUE(screen->waitFor([&] {
    return screen->row(24) == Row(" Unable to open *.TK! (error 3)");
  }) && screen->settle())
      << screen->row(24);
  EXPECT_EQ(screen->row(8), OutputFieldRow("*.TK!"));
  EXPECT_FALSE(work.exists("*.TK!"));
  EXPECT_EQ(work.read("OLD.TK!"), "old listing\r\n");
}

// A listing another program holds locked (another run writing it) is
// refused with DOS's sharing violation and offered again; Overwrite does
// not empty it first.
TEST_F(ListingFaultsE2e, ListingLockedByAnotherProgramIsAskedAgainAndKeptWhole) {
  drive.write("DOS/FORMAT.COM", "x");
  work.write("BUSY.TK!", "another run's lines\r\n");
  int held = open((work / "BUSY.TK!").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  auto screen = Start();
  AnswerUpToTheOutputName(*screen, "BUSY.TK!");
  ASSERT_TRUE(screen->waitForRow(24, "already exists") && screen->settle()) << screen->row(24);
  screen->type("o");
  ASSERT_TRUE(screen->waitFor([&] {
    return screen->row(24) == Row(" Unable to open BUSY.TK! (error 32)");
  }) && screen->settle())
      << screen->row(24);
  EXPECT_EQ(screen->row(8), OutputFieldRow("BUSY.TK!"));
  EXPECT_EQ(work.read("BUSY.TK!"), "another run's lines\r\n");
  close(held);
}

// A listing sent into a fifo whose reader stops after 3,000 bytes: the
// write that finds no reader fails like any other failed write (the fatal
// error report, exit status 1, the terminal given back) rather than the
// program being killed by SIGPIPE with the terminal left in its modes.
TEST_F(ListingFaultsE2e, ListingIntoAFifoWhoseReaderLeavesEndsInTheReport) {
  for (int f = 0; f < 2000; ++f) drive.write("D/F" + std::to_string(f) + ".COM");
  const std::string fifo = work / "PIPE.TK!";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // A reader waiting in open() is there for the program's open, which does not wait.
  size_t received = 0;
  std::thread reader([&] {
    int readEnd = open(fifo.c_str(), O_RDONLY);
    char buffer[512];
    while (readEnd >= 0 && received < 3000) {
      ssize_t n = read(readEnd, buffer, std::min(sizeof buffer, 3000 - received));
      if (n <= 0 && !(n < 0 && errno == EINTR)) break;
      if (n > 0) received += static_cast<size_t>(n);
    }
    if (readEnd >= 0) close(readEnd);
  });
  auto screen = Start();
  AnswerUpToTheOutputName(*screen, "PIPE.TK!");
  ExpectFatalReport(*screen, 31, "errnum = 31", "talvikon: PIPE.TK!: Broken pipe");
  int release = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // a reader still waiting in open()
  if (release >= 0) close(release);
  reader.join();
  EXPECT_EQ(received, 3000u);
}

}  // namespace
