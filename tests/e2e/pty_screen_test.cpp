// The pseudo-terminal harness itself, on a shell's printf: colours, cursor
// visibility, alternate screen, keypad mode, environment, directory, status.
#include <gtest/gtest.h>

#include "e2e_support.h"

namespace {

// Starts the script under a pseudo-terminal, overwriting any argv in options but keeping its other
// settings; the emulated screen advances only while a wait or settle call pumps output, so each
// test waits before it looks at cells or modes.
std::unique_ptr<PtyScreen> Shell(const std::string& script, PtyOptions options = {}) {
  options.argv = {"/bin/sh", "-c", script};
  return std::make_unique<PtyScreen>(options);
}

TEST(PtyScreenHarness, ReadsColoursReverseAndWholeRows) {
  auto screen = Shell("printf '\\033[31;47mA\\033[0m\\033[7mB\\033[0mC'; sleep 5");
  ASSERT_TRUE(screen->waitForText("ABC"));
  PtyScreen::Cell a = screen->cell(0, 0), b = screen->cell(0, 1), c = screen->cell(0, 2);
  // SGR 31 and 47 select palette entries 1 and 7; after the reset, C reports -1 for both default
  // colours.
  EXPECT_EQ(std::pair(a.fg, a.bg), std::pair(1, 7));
  EXPECT_TRUE(b.reverse);
  EXPECT_EQ(std::pair(c.fg, c.bg), std::pair(-1, -1));
  EXPECT_EQ(screen->row(0), e2e::Row("ABC"));
}

TEST(PtyScreenHarness, FollowsCursorVisibilityAlternateScreenAndKeypadMode) {
  // Each read holds the shell, so the first modes can be checked before the second printf undoes
  // them.
  auto screen = Shell(
      "printf '\\033[?1049h\\033[?25l\\033[?1h\\033=X'; read a; "
      "printf '\\033[?1l\\033>\\033[?25h\\033[?1049lY'; read b");
  ASSERT_TRUE(screen->waitForText("X"));
  ASSERT_TRUE(screen->settle());
  EXPECT_TRUE(screen->altScreen);
  EXPECT_FALSE(screen->cursorVisible);
  EXPECT_TRUE(screen->keypadModeOn());
  screen->type("\r");
  ASSERT_TRUE(screen->waitForText("Y"));
  EXPECT_FALSE(screen->altScreen);
  EXPECT_TRUE(screen->cursorVisible);
  EXPECT_FALSE(screen->keypadModeOn());
}

TEST(PtyScreenHarness, PassesEnvironmentWorkingDirectoryAndExitStatus) {
  e2e::TempDir dir;
  PtyOptions options;
  options.env = {{"GREETING", "hello"}};
  options.workingDirectory = dir.path();
  // The unquoted stty output splits into two words, rows and columns, which fill %sx%s as 25x80.
  auto screen = Shell("printf '%s %s %sx%s' \"$GREETING\" \"$PWD\" $(stty size); exit 3", options);
  // waitExit pumps until the terminal closes, so row 0 needs no separate wait.
  EXPECT_EQ(screen->waitExit(), 3);
  EXPECT_EQ(screen->row(0), e2e::Row("hello " + dir.path() + " 25x80"));
}

TEST(PtyScreenHarness, ReportsTheSignalThatEndedTheChild) {
  auto screen = Shell("printf ready; sleep 5");
  // Seeing the text proves the script is running before SIGTERM ends it, giving 128 + 15 = 143.
  ASSERT_TRUE(screen->waitForText("ready"));
  screen->signal(SIGTERM);
  EXPECT_EQ(screen->waitExit(), 128 + SIGTERM);
}

}  // namespace
