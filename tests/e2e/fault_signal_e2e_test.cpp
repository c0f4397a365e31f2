// The scan interrupted from outside, through the terminal: SIGINT, SIGTERM
// and SIGHUP in the middle of a walk of 20,000 files, and the terminal shrunk
// to 40x10 and grown back while it runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>  // strsignal

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;
using e2e::WindowRow;

class SignalFaultsE2e : public ::testing::Test {
 protected:
  // One tree for the whole suite: 40 directories of 500 program files.
  static void SetUpTestSuite() {
    drive = new e2e::TempDir;
    for (int d = 0; d < 40; ++d)
      for (int f = 0; f < 500; ++f)
        drive->write("D" + std::to_string(d) + "/F" + std::to_string(f) + ".COM");
  }
  static void TearDownTestSuite() {
    delete drive;
    drive = nullptr;
  }

  // Answers the prompts (display mode All) and waits until the walk shows
  // its counts on the StatusLine with a program listed.
  std::unique_ptr<PtyScreen> StartScan(int rows = 25, int cols = 80) {
    e2e::Launch launch;
    launch.drives = "C=" + drive->path();
    launch.workingDirectory = work.path();
    launch.rows = rows;
    launch.cols = cols;
    std::filesystem::remove(work / "TALVIKON.TK!");  // no overwrite question
    auto screen = e2e::StartTalvikon(launch);
    EXPECT_TRUE(e2e::WaitForDrivePrompt(*screen));
    screen->type(
        "c\r\x7f"
        "A\r\rLAB PC\r\r");
    EXPECT_TRUE(screen->waitFor(
        [&] {
          const std::string bar = screen->row(24);
          return bar.rfind(" Disks: 1, Directories: ", 0) == 0 &&
                 bar.find("EXE+COM: 0 ") == std::string::npos;
        },
        30000))
        << screen->row(24);
    return screen;
  }
  // Holds the program still (SIGSTOP) and returns the listing as it stands,
  // which must not yet hold the drive summary: the walk is in mid-tree. The
  // program lines written by then number at least the EXE+COM count the bar
  // shows, which *programs takes.
  std::string StopMidScan(PtyScreen& screen, long* programs = nullptr) {
    screen.signal(SIGSTOP);
    EXPECT_TRUE(e2e::WaitStopped(screen.pid()));
    if (programs) {
      screen.pump(200);
      std::smatch count;
      const std::string bar = screen.row(24);
      EXPECT_TRUE(std::regex_search(bar, count, std::regex("EXE\\+COM: (\\d+)"))) << bar;
      *programs = count.empty() ? 0 : std::stol(count[1]);
    }
    std::string listing = work.read("TALVIKON.TK!");
    EXPECT_EQ(listing.find("Drive C:"), std::string::npos) << "the walk ended before the stop";
    return listing;
  }

  static e2e::TempDir* drive;
  e2e::TempDir work;
};

e2e::TempDir* SignalFaultsE2e::drive = nullptr;

// The signal comes while the walk is held in mid-tree and is acted on
// between listing lines: the listing keeps every line written, the ones that
// waited for the page's end too, holds whole lines only, and never reaches
// the drive summary.
TEST_F(SignalFaultsE2e, EndingSignalsMidScanCloseTheListingOnALineEnd) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    auto screen = StartScan();
    long programs = 0;
    const std::string atStop = StopMidScan(*screen, &programs);
    screen->signal(sig);
    screen->signal(SIGCONT);
    EXPECT_EQ(screen->waitExit(10000), 128 + sig);
    std::vector<std::string> blank(25, Row(""));
    EXPECT_EQ(e2e::ScreenRows(*screen), blank);
    EXPECT_EQ(screen->cursor(), (std::pair{0, 0}));
    EXPECT_EQ(e2e::ModesLeftBehind(*screen), "");

    const std::string listing = work.read("TALVIKON.TK!");
    EXPECT_EQ(listing.substr(0, atStop.size()), atStop);
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing.substr(listing.size() - 2), "\r\n");
    for (size_t at = listing.find('\n'); at != std::string::npos; at = listing.find('\n', at + 1))
      ASSERT_EQ(listing[at - 1], '\r') << "line feed alone at " << at;
    std::vector<std::string> lines = e2e::ListingLines(listing);
    size_t entries = 0;
    for (const std::string& line : lines) entries += e2e::IsEntryLine(line);
    EXPECT_GT(entries, 0u);
    EXPECT_GE(static_cast<long>(entries), programs);
    EXPECT_LT(entries, 20000u);
    EXPECT_EQ(listing.find("Drive C:"), std::string::npos);
  }
}

// The screen is drawn again in full after the terminal grows back, so the
// totals screen is the one an undisturbed run shows.
TEST_F(SignalFaultsE2e, TerminalShrunkAndRestoredMidScanShowsTheWholeTotalsScreen) {
  auto totalsScreen = [](PtyScreen& screen, const char* run) {
    SCOPED_TRACE(run);
    EXPECT_TRUE(e2e::WaitForPrompt(screen, 24, e2e::kRunAgain, 60000)) << screen.row(24);
    std::vector<std::string> rows = e2e::ScreenRows(screen);
    static const std::regex elapsed(R"(Analysis ran for \d+\.\d\d seconds)");
    for (std::string& row : rows)
      row = std::regex_replace(row, elapsed, "Analysis ran for d.dd seconds");
    screen.type("n");
    EXPECT_EQ(screen.waitExit(10000), 0);
    EXPECT_EQ(e2e::ModesLeftBehind(screen), "");
    return rows;
  };
  std::vector<std::string> undisturbed = totalsScreen(*StartScan(), "undisturbed");

  // Shrunk while the walk is held in mid-tree: the program clears the small
  // terminal and draws it in full while it walks on; then it grows back.
  auto screen = StartScan();
  StopMidScan(*screen);
  screen->resize(10, 40);
  const size_t mark = screen->raw.size();
  screen->signal(SIGCONT);
  ASSERT_TRUE(screen->waitFor(
      [&] { return screen->raw.find("\x1b[2J", mark) != std::string::npos; }, 30000));
  screen->resize(25, 80);
  std::vector<std::string> rows = totalsScreen(*screen, "resized");
  EXPECT_EQ(rows, undisturbed);
  EXPECT_EQ(rows[12], WindowRow("No of disks=1, directories=41, files=20000"));
  EXPECT_EQ(rows[21], WindowRow("Analysis ran for d.dd seconds"));
  EXPECT_EQ(rows[24], Row(std::string(" ") + e2e::kRunAgain));
}

}  // namespace
