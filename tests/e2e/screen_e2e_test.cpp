// The program on a real terminal: banner, colours and monochrome, the help
// pop-up, the run-again loop, keys in bulk, bell, resize, and the terminal
// given back after a normal end and after a signal at a prompt.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Row;

// These tests start the program on an emulated terminal, send it keys, signals and sizes, and
// compare the rows, cells and cursor that result. Output arrives in pieces, so a test first waits
// for a sign that the program has reacted, often lets the screen settle, and only then compares
// it. A test starts by waiting for the drive prompt, whose untouched row is this constant. Rows
// and columns count from 0, rows first.
const std::string kFreshDriveRow = Row(" Analyse which drive [all local hard disks]: [_]");

class ScreenE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("DOS/FORMAT.COM", "\xE9\x00\x00");
    drive.write("GAMES/CHESS.EXE", "MZ");
    drive.write("README.TXT", "text");
  }
  // Each call starts a new program with the fixture's tree as drive C: and work as its directory.
  // It does not wait for the prompt; the caller must do so before it sends keys or reads rows.
  std::unique_ptr<PtyScreen> Start(std::vector<std::pair<std::string, std::string>> env = {}) {
    return e2e::StartTalvikon({"C=" + drive.path(), work.path(), std::move(env)});
  }
  // Text only: colours and the cursor are not in these rows, so tests that care about them check
  // them separately.
  std::vector<std::string> Rows(const PtyScreen& screen) {
    std::vector<std::string> rows;
    for (int r = 0; r < 25; ++r) rows.push_back(screen.row(r));
    return rows;
  }
  // The terminal as the operator gets it back: blank, cursor home and visible, modes reset.
  void ExpectTerminalGivenBack(const PtyScreen& screen) {
    // Call this after waitExit, when the program can no longer write to the screen.
    for (int r = 0; r < 25; ++r) EXPECT_EQ(screen.row(r), Row("")) << "row " << r;
    EXPECT_EQ(screen.cursor(), (std::pair{0, 0}));
    EXPECT_TRUE(screen.cursorVisible);
    EXPECT_FALSE(screen.altScreen);
    EXPECT_FALSE(screen.keypadModeOn());
  }

  e2e::TempDir drive;
  e2e::TempDir work;
};

TEST_F(ScreenE2e, BannerShowsVersion102PAndTheDrivePromptWaitsInItsField) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  EXPECT_EQ(screen->row(0),
            Row(" TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks"));
  EXPECT_EQ(screen->row(1), Row("                    Licensed Software Inventory Audit Suite"));
  EXPECT_EQ(screen->row(2), Row("                Generate directory listing of .COM & .EXE files"));
  EXPECT_EQ(screen->row(3), Row(""));
  EXPECT_EQ(screen->row(4), kFreshDriveRow);
  // Column 46 is the underscore in the field: the opening bracket before it stands in column 45.
  EXPECT_EQ(screen->cursor(), (std::pair{4, 46}));
  EXPECT_TRUE(screen->cursorVisible);
  EXPECT_TRUE(screen->altScreen);
}

TEST_F(ScreenE2e, StatusBarIsBlackOnGreyInColourAndReverseVideoWithNoColor) {
  struct Case {
    bool noColor;
    PtyScreen::Cell bar;     // every cell of row 24
    PtyScreen::Cell banner;  // the cells of row 0
  };
  // Only reverse, fg and bg are compared, so the blank in each cell is a filler. Colours 0 and 7
  // are black and grey; -1 is expected where NO_COLOR leaves the colours unset.
  const Case cases[] = {
      {false, {U' ', false, false, false, 0, 7}, {U' ', false, false, false, 7, 0}},
      {true, {U' ', true, false, false, -1, -1}, {U' ', false, false, false, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noColor ? "NO_COLOR" : "colour");
    auto screen = c.noColor ? Start({{"NO_COLOR", "1"}}) : Start();
    ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
    // The bar holds no text at this prompt, so its attributes alone show that it is drawn, and
    // they must reach all 80 columns.
    EXPECT_EQ(screen->row(24), Row(""));
    for (int col = 0; col < 80; ++col) {
      PtyScreen::Cell bar = screen->cell(24, col);
      PtyScreen::Cell banner = screen->cell(0, col);
      ASSERT_EQ(bar.reverse, c.bar.reverse) << col;
      ASSERT_EQ(bar.fg, c.bar.fg) << col;
      ASSERT_EQ(bar.bg, c.bar.bg) << col;
      ASSERT_EQ(banner.reverse, c.banner.reverse) << col;
      ASSERT_EQ(banner.fg, c.banner.fg) << col;
      ASSERT_EQ(banner.bg, c.banner.bg) << col;
    }
  }
}

// Without UTF-8 the frame comes from the terminal's own line-drawing set,
// which has single lines only.
TEST_F(ScreenE2e, HelpPopupCoversItsRectangleAndLeavesTheScreenAsBefore) {
  struct Case {
    const char* locale;
    std::u32string corners;  // upper left, upper right, lower left, lower right
    char32_t horizontal, vertical;
  };
  const Case cases[] = {
      {"C.UTF-8", U"╔╗╚╝", U'═', U'║'},
      {"C", U"┌┐└┘", U'─', U'│'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    auto screen = Start({{"LC_ALL", c.locale}});
    ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
    std::vector<std::string> before = Rows(*screen);
    // The expected rows are the old ones with the pop-up laid over them, so a pop-up that spills
    // outside its rectangle fails as well. One char32_t is one column here, which lets replace
    // work by column; in UTF-8 a frame character takes several bytes.
    std::vector<std::u32string> expected;
    for (int r = 12; r <= 15; ++r) expected.push_back(screen->row32(r));
    // The frame spans columns 27 to 51: a corner, 23 line characters and a corner make 25. The
    // texts fill the 21 columns from 29 to 49.
    expected[0].replace(27, 25, c.corners[0] + std::u32string(23, c.horizontal) + c.corners[1]);
    expected[1].replace(29, 21, U"  No HELP available  ");
    expected[2].replace(29, 21, U"Press any key to exit");
    expected[1][27] = expected[1][51] = expected[2][27] = expected[2][51] = c.vertical;
    expected[3].replace(27, 25, c.corners[2] + std::u32string(23, c.horizontal) + c.corners[3]);

    screen->fkey(1);
    ASSERT_TRUE(screen->waitForRow(14, "Press any key to exit"));
    // The awaited text may arrive before the lower edge of the frame, so the rows are compared
    // only once output has stopped.
    ASSERT_TRUE(screen->settle());
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(screen->row(12 + i), PtyScreen::utf8(expected[i])) << "row " << 12 + i;
    // The cursor rests just after the second text: 29 + 21 = 50.
    EXPECT_EQ(screen->cursor(), (std::pair{14, 50}));
    EXPECT_EQ(screen->cell(12, 27).bg, 7);  // the frame in 70h
    EXPECT_EQ(screen->cell(13, 29).bg, 0);  // the texts in 07h

    // The key that closes the pop-up must not reach the drive field: the rows must be as before,
    // and an x in row 4 would differ.
    screen->type("x");
    ASSERT_TRUE(screen->waitFor([&] { return screen->row(14) == before[14]; }));
    ASSERT_TRUE(screen->settle());
    EXPECT_EQ(Rows(*screen), before);
    EXPECT_EQ(screen->cursor(), (std::pair{4, 46}));
  }
}

TEST_F(ScreenE2e, RunAgainYesStartsANewRunAndNoLeavesABlankTerminal) {
  auto screen = Start();
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, {}));
  EXPECT_EQ(screen->row(24), Row(" End of run - run again? (Y/N)"));
  EXPECT_FALSE(screen->cursorVisible);  // hidden from the scan to the answer

  // The question takes either case: a small y here, a capital N at the end.
  screen->type("y");
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  EXPECT_EQ(screen->row(0),
            Row(" TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks"));
  EXPECT_EQ(screen->row(24), Row(""));
  EXPECT_TRUE(screen->cursorVisible);

  e2e::Answers second;
  // A name of its own keeps the first run's listing, so both can be read at the end.
  second.outputName = "SECOND.TK!";
  ASSERT_TRUE(e2e::AnswerPrompts(*screen, second));
  screen->type("N");
  EXPECT_EQ(screen->waitExit(), 0);
  ExpectTerminalGivenBack(*screen);
  // Listings land in the directory the program was started in.
  EXPECT_NE(work.read("TALVIKON.TK!").find("LAB PC"), std::string::npos);
  EXPECT_NE(work.read("SECOND.TK!").find("LAB PC"), std::string::npos);
}

TEST_F(ScreenE2e, ExistingListingsAreListedFromTheWorkingDirectory) {
  work.write("OLD.TK!", "listing");
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  // Three returns accept the answers offered before the machine's name is asked for. The test
  // stops at the output prompt, where the existing listings are shown, so no audit runs.
  screen->type("\r\r\rLAB PC\r");
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 8, e2e::kOutputPrompt));
  EXPECT_EQ(screen->row(10), Row("  OLD.TK!"));
}

TEST_F(ScreenE2e, AnswersTypedAllAtOnceArriveInOrder) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  // The keys are sent before the later prompts exist, so the program must leave unread input alone
  // between prompts. If it dropped any, the run would stall and the wait below would time out. The
  // last return accepts the output name offered.
  screen->type("\r\r\rLAB PC\r\r");
  // The longer limit, 10000, covers the scan as well as the prompts.
  ASSERT_TRUE(e2e::WaitForPrompt(*screen, 24, e2e::kRunAgain, 10000));
  // The name in its own row shows that no return was lost or taken twice on the way.
  EXPECT_EQ(screen->row(7), Row(" Machine Identification:  LAB PC"));
  screen->type("n");
  EXPECT_EQ(screen->waitExit(), 0);
}

TEST_F(ScreenE2e, RefusedKeyRingsTheBellOnceAndEscClearsTheField) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  screen->type("{");
  ASSERT_TRUE(screen->waitFor([&] { return screen->bells == 1; }));
  // A second bell for the same key would arrive during this pause and be caught by the count at
  // the end.
  ASSERT_TRUE(screen->settle());
  EXPECT_EQ(screen->row(4), kFreshDriveRow);

  screen->type("c");
  ASSERT_TRUE(screen->waitForRow(4, "[c]"));
  ASSERT_TRUE(screen->settle());
  screen->key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(screen->waitFor([&] { return screen->row(4) == kFreshDriveRow; }));
  ASSERT_TRUE(screen->settle());
  // Still 1: neither the accepted letter nor Esc rings.
  EXPECT_EQ(screen->bells, 1);
}

// Below 80x24 the terminal shows only a notice of the size needed and the
// size there is; the program still takes keys, and the whole screen comes
// back when the terminal grows.
TEST_F(ScreenE2e, ShrinkingThenRestoringTheTerminalShowsTheSizeNoticeThenTheWholeScreen) {
  auto screen = Start();
  ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
  std::vector<std::string> before = Rows(*screen);
  // resize takes rows first, while the notice gives columns first: 12 rows by 50 columns reads
  // 50x12.
  screen->resize(12, 50);
  // The first line is 49 characters long, so the next word would not fit in 50 columns and the
  // notice wraps there.
  const std::vector<std::string> notice = {
      Row("TALVIKON needs a terminal of at least 80x24; this", 50), Row("one is 50x12", 50)};
  ASSERT_TRUE(screen->waitFor([&] { return screen->row(1) == notice[1]; })) << screen->row(1);
  ASSERT_TRUE(screen->settle());
  std::vector<std::string> small(12, Row("", 50));
  small[0] = notice[0];
  small[1] = notice[1];
  EXPECT_EQ(e2e::ScreenRows(*screen, 12), small);
  EXPECT_FALSE(screen->cursorVisible);
  // The key has no visible effect yet; it must turn up in the drive field once the screen is large
  // again.
  screen->type("c");  // the smaller screen still takes keys
  ASSERT_TRUE(screen->settle());
  EXPECT_EQ(e2e::ScreenRows(*screen, 12), small);
  screen->resize(25, 80);
  // The restored screen is the earlier one with only the field changed, so a row left over from
  // the notice would show.
  std::vector<std::string> after = before;
  after[4] = Row(" Analyse which drive [all local hard disks]: [c]");
  ASSERT_TRUE(screen->waitFor([&] { return Rows(*screen) == after; }));
  ASSERT_TRUE(screen->settle());
  EXPECT_EQ(Rows(*screen), after);
  // The row texts cannot show whether the bar's colour came back, so its last cell is checked.
  EXPECT_EQ(screen->cell(24, 79).bg, 7);
  EXPECT_TRUE(screen->cursorVisible);
}

TEST_F(ScreenE2e, EndingSignalsGiveTheTerminalBackAndShowInTheExitStatus) {
  // Each signal ends its program, so each needs a new one. The expected statuses follow the
  // shell's convention: SIGTERM is 15 and gives 143, SIGINT is 2 and gives 130, SIGHUP is 1 and
  // gives 129.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    auto screen = Start();
    ASSERT_TRUE(e2e::WaitForDrivePrompt(*screen));
    screen->signal(sig);
    EXPECT_EQ(screen->waitExit(), 128 + sig);
    ExpectTerminalGivenBack(*screen);
  }
}

}  // namespace
