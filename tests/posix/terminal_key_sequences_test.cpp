// The bytes a terminal sends for a key, read through curses by the program's
// keyboard on a pseudo-terminal under TERM=screen (no kent in its
// description): keypad keys in application mode and Alt-prefixed keys
// become the PC's keys, and the sequences curses knows keep their meaning.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/bios.h"
#include "platform/posix/posix_internal.h"
#include "platform/screen.h"

namespace {

// The program's screen on a pseudo-terminal that stands in for standard
// input and output; what the program draws is read and dropped.
class KeySequences : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    savedIn_ = dup(0);
    savedOut_ = dup(1);
    std::fflush(stdout);
    dup2(slave_, 0);
    dup2(slave_, 1);
    setenv("TERM", "screen", 1);
    setenv("NO_COLOR", "1", 1);
    drain_ = std::thread([this] {
      char buffer[4096];
      while (!stop_ && read(master_, buffer, sizeof buffer) > 0) {
      }
    });
    ScreenOpen();
  }
  void TearDown() override {
    PosixRestoreTerminal();
    std::fflush(stdout);
    dup2(savedIn_, 0);
    dup2(savedOut_, 1);
    stop_ = true;
    close(slave_);
    close(master_);
    drain_.join();
  }
  uint16_t KeyFor(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      ADD_FAILURE() << "write to the terminal failed";
    return BiosReadKeyboard();
  }

  int master_ = -1, slave_ = -1, savedIn_ = -1, savedOut_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
};

struct Sequence {
  const char* what;
  const char* bytes;
  uint16_t key;  // AH << 8 | AL
};

TEST_F(KeySequences, KeypadAndAltSequencesReadAsThePcKeys) {
  const Sequence cases[] = {
      {"keypad Enter", "\033OM", 0x1C0D},
      {"keypad 1", "\033Oq", 0x4F31},
      {"keypad 0", "\033Op", 0x5230},
      {"keypad 9", "\033Oy", 0x4939},
      {"keypad minus", "\033Om", 0x4A2D},
      {"keypad plus", "\033Ok", 0x4E2B},
      {"keypad star", "\033Oj", 0x372A},
      {"keypad slash", "\033Oo", 0x352F},
      {"keypad point", "\033On", 0x532E},
      {"Alt-a", "\033a", 0x1E00},
      {"Alt-Shift-a", "\033A", 0x1E00},
      {"Alt-o", "\033o", 0x1800},
      {"Alt-O, which begins the keypad sequences", "\033O", 0x1800},
      {"Alt-1", "\0331", 0x7800},
      {"Up keeps the description's meaning", "\033OA", 0x4800},
      {"Enter", "\r", 0x1C0D},
      {"a", "a", 0x0061},
  };
  for (const Sequence& c : cases) EXPECT_EQ(KeyFor(c.bytes), c.key) << c.what;
}

TEST_F(KeySequences, EscFollowedByAControlKeyStaysTwoKeys) {
  EXPECT_EQ(KeyFor("\033\r"), 0x011B);
  EXPECT_EQ(BiosReadKeyboard(), 0x1C0D);
  EXPECT_EQ(KeyFor("\033\033"), 0x011B);
  EXPECT_EQ(BiosReadKeyboard(), 0x011B);
  EXPECT_EQ(KeyFor("\033 "), 0x011B);
  EXPECT_EQ(BiosReadKeyboard(), 0x0020);
}

TEST_F(KeySequences, EscAloneIsEsc) { EXPECT_EQ(KeyFor("\033"), 0x011B); }

}  // namespace
