// The text screen on a terminal through ncursesw: taking the terminal over
// and giving it back, the video modes (3 colour, 7 monochrome), the bell and
// the pacing of the drawing. render.cpp draws the cells.
#include <curses.h>
#include <langinfo.h>
#include <term.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal/key_map.h"
#include "platform/posix/terminal/terminal_internal.h"
#include "platform/screen.h"
#include "platform/screen_backend.h"

TerminalState terminal;

namespace {

constexpr int kPresentIntervalMs = 33;  // at most about 30 drawings a second
constexpr int kEscapeDelayMs = 25;
constexpr char kClearAndHome[] = "\033[H\033[2J";

int videoMode = -1;  // not yet asked

// Added to the refusal without a terminal: the way to run without one.
constexpr char kWithoutTerminalHint[] = " (to audit without one, use --batch)";

bool NoColorWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value && *value;
}

// Asked before curses starts, so the terminal's entry is read on its own.
bool TerminalHasColours() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  bool colours = tigetnum("colors") >= 8 && tigetnum("pairs") >= 64;
  del_curterm(cur_term);
  return colours;
}

ColourDepth ChooseDepth() {
  if (BiosGetVideoMode() == 7 || NoColorWanted() || !has_colors()) return ColourDepth::kMonochrome;
  static bool coloursStarted = false;
  if (!coloursStarted) start_color();
  coloursStarted = true;
  if (COLORS >= 16 && COLOR_PAIRS >= PairCount(ColourDepth::kSixteen)) return ColourDepth::kSixteen;
  if (COLORS >= 8 && COLOR_PAIRS >= PairCount(ColourDepth::kEight)) return ColourDepth::kEight;
  return ColourDepth::kMonochrome;
}

void SetUpColours() {
  terminal.depth = ChooseDepth();
  if (terminal.depth == ColourDepth::kMonochrome) return;
  // Pair 0 is the PC's grey on black, not the terminal's own colours.
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int attribute = 0; attribute < 0x80; ++attribute) {
    CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), terminal.depth);
    if (look.pair != 0) init_pair(look.pair, look.foreground, look.background);
  }
}

// A terminal without cursor addressing (TERM=dumb) cannot show the screen;
// curses would start on it all the same and print garbage.
bool TerminalCanAddress() {
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
  const char* address = tigetstr("cup");
  bool can = address && address != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  return can;
}

void StartCurses() {
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!std::getenv("ESCDELAY")) set_escdelay(kEscapeDelayMs);
  if (!TerminalCanAddress() || !newterm(nullptr, stdout, stdin)) {
    const char* term = std::getenv("TERM");
    std::fprintf(stderr, "TALVIKON: cannot use this terminal (TERM=%s)\n", term ? term : "");
    DosExit(1);
  }
  terminal.started = true;
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  DefineKeypadSequences();
  meta(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  typeahead(-1);  // keys typed ahead must not cut a drawing short
  SetUpColours();
}

void WriteClearAndHome() {
  const char* clear = tigetstr("clear");
  if (clear && clear != reinterpret_cast<char*>(-1))
    putp(clear);
  else
    std::fputs(kClearAndHome, stdout);
  std::fflush(stdout);
}

}  // namespace

void PosixRequireTerminal() {
  bool input = isatty(STDIN_FILENO);
  bool output = isatty(STDOUT_FILENO);
  if (input && output) return;
  const char* what = input    ? "standard output is not a terminal"
                     : output ? "standard input is not a terminal"
                              : "standard input and standard output are not terminals";
  std::fprintf(stderr, "talvikon: %s%s\n", what, kWithoutTerminalHint);
  std::exit(2);
}

void ScreenBackendOpen() {
  if (terminal.open) return;
  if (!terminal.started) StartCurses();
  terminal.open = true;
  clear();
  RenderScreen(true);
  terminal.lastPresent = PosixMonotonicMillis();
}

void ScreenBackendClose() {
  PosixRestoreTerminal();
  PosixFlushConsole();
}

void ScreenBackendPresent(bool force) {
  PosixActOnSignals();
  if (!terminal.open) return;
  bool resized = PosixTakeResize();
  if (resized) RenderResize();
  int64_t now = PosixMonotonicMillis();
  if (force || resized || now - terminal.lastPresent >= kPresentIntervalMs) {
    RenderScreen(resized);
    terminal.lastPresent = now;
  }
  TerminalSoundBell();
}

void TerminalSoundBell() {
  if (!terminal.open || !terminal.bellPending) return;
  terminal.bellPending = false;
  beep();
}

void PosixRestoreTerminal() {
  if (!terminal.open) return;
  terminal.open = false;
  terminal.bellPending = false;
  curs_set(1);
  endwin();
  // endwin leaves the screen from before the program; the operator gets a
  // blank one with the cursor at the top-left.
  WriteClearAndHome();
}

uint8_t BiosGetVideoMode() {
  if (videoMode < 0) videoMode = NoColorWanted() || !TerminalHasColours() ? 7 : 3;
  return static_cast<uint8_t>(videoMode);
}

void BiosSetVideoMode(uint8_t mode) {
  videoMode = mode == 7 ? 7 : 3;
  // Setting a mode clears the video memory.
  for (auto& row : textScreen.cells)
    for (auto& cell : row) cell = {' ', 7};
  if (!terminal.open) return;
  SetUpColours();
  clear();
  RenderScreen(true);
}
