// Draws the 80x25 cell array on the curses screen: CP437 glyphs, attribute
// looks and the visible cursor. Only cells that changed since the last
// drawing are passed to curses. A larger terminal shows the screen at its
// top-left; one of 24 rows leaves out model row 3; one smaller than 80x24
// shows a notice of the size it needs until it grows.
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/cp437.h"
#include "platform/posix/terminal/terminal_internal.h"
#include "platform/screen.h"

namespace {

ScreenCell shadow[kScreenRows][kScreenCols];  // what curses was last given
bool shadowValid = false;
int cursorVisibility = -1;  // as last set with curs_set
bool noticeShown = false;   // the terminal shows the size notice, not the screen

constexpr int kLeastRows = kScreenRows - 1;  // 80x24, the usual default size
constexpr int kLeastColumns = kScreenCols;
// Row 3, between the banner and the first prompt, is blank in every screen
// the program draws: on 24 rows it gives way, and rows 4-24 move up one, so
// the StatusLine stands on the terminal's last row.
constexpr int kRowThatGivesWay = 3;

// The terminal row that shows a model row, or -1 when it is left out.
int TerminalRowOf(int modelRow, int terminalRows) {
  if (terminalRows >= kScreenRows || modelRow < kRowThatGivesWay) return modelRow;
  return modelRow == kRowThatGivesWay ? -1 : modelRow - 1;
}

chtype LineCharacter(LinePiece piece) {
  switch (piece) {
    case LinePiece::kUpperLeft:
      return ACS_ULCORNER;
    case LinePiece::kUpperRight:
      return ACS_URCORNER;
    case LinePiece::kLowerLeft:
      return ACS_LLCORNER;
    case LinePiece::kLowerRight:
      return ACS_LRCORNER;
    case LinePiece::kVertical:
      return ACS_VLINE;
    case LinePiece::kHorizontal:
      return ACS_HLINE;
    case LinePiece::kTeeRight:
      return ACS_LTEE;
    case LinePiece::kTeeLeft:
      return ACS_RTEE;
    case LinePiece::kTeeDown:
      return ACS_TTEE;
    case LinePiece::kTeeUp:
      return ACS_BTEE;
    case LinePiece::kCross:
      return ACS_PLUS;
    case LinePiece::kShade:
      return ACS_CKBOARD;
    case LinePiece::kBlock:
      return ACS_BLOCK;
    default:
      return 0;
  }
}

// Without UTF-8: ASCII as is, line drawing from the terminal's own set.
chtype NarrowCharacter(uint8_t byte) {
  chtype line = LineCharacter(Cp437LinePiece(byte));
  return line ? line : static_cast<chtype>(static_cast<unsigned char>(Cp437Ascii(byte)));
}

void DrawCell(int row, int column, ScreenCell cell) {
  CellLook look = LookOfAttribute(cell.attr, terminal.depth);
  attr_t flags =
      (look.bold ? A_BOLD : 0) | (look.blink ? A_BLINK : 0) | (look.reverse ? A_REVERSE : 0);
  if (terminal.utf8) {
    wchar_t text[2] = {static_cast<wchar_t>(Cp437Glyph(cell.ch)), L'\0'};
    cchar_t wide;
    setcchar(&wide, text, flags, look.pair, nullptr);
    mvadd_wch(row, column, &wide);
  } else {
    mvaddch(row, column, NarrowCharacter(cell.ch) | flags | COLOR_PAIR(look.pair));
  }
}

void SetCursorVisibility(int visibility) {
  if (visibility == cursorVisibility) return;
  curs_set(visibility);
  cursorVisibility = visibility;
}

void PlaceCursor() {
  bool inside = textScreen.cursorRow >= 0 && textScreen.cursorRow < kScreenRows &&
                textScreen.cursorColumn >= 0 && textScreen.cursorColumn < kScreenCols;
  int row = inside ? TerminalRowOf(textScreen.cursorRow, LINES) : -1;
  SetCursorVisibility(textScreen.hiddenCount == 0 && row >= 0 ? 1 : 0);
  // Reading a key refreshes stdscr, which puts the cursor at its position.
  if (row >= 0) move(row, textScreen.cursorColumn);
}

// On a terminal too small for the screen: one line saying so, on a blank
// terminal (wrapped where it is narrower than the line). The program goes
// on; the screen comes back when the terminal grows.
void ShowSizeNotice() {
  char notice[96];
  std::snprintf(notice, sizeof notice,
                "TALVIKON needs a terminal of at least %dx%d; this one is %dx%d", kLeastColumns,
                kLeastRows, COLS, LINES);
  erase();
  attrset(A_NORMAL);
  mvaddstr(0, 0, notice);
  SetCursorVisibility(0);
  noticeShown = true;
  shadowValid = false;
  refresh();
}

}  // namespace

void RenderScreen(bool full) {
  if (!terminal.open) return;
  if (full) cursorVisibility = -1;
  if (LINES < kLeastRows || COLS < kLeastColumns) {
    if (full || !noticeShown) ShowSizeNotice();
    return;
  }
  if (noticeShown) {
    noticeShown = false;
    erase();
  }
  bool all = full || !shadowValid;
  for (int r = 0; r < kScreenRows; ++r) {
    int row = TerminalRowOf(r, LINES);
    if (row < 0) continue;
    for (int c = 0; c < kScreenCols; ++c) {
      ScreenCell cell = textScreen.cells[r][c];
      if (!all && std::memcmp(&cell, &shadow[r][c], sizeof cell) == 0) continue;
      DrawCell(row, c, cell);
      shadow[r][c] = cell;
    }
  }
  shadowValid = true;
  PlaceCursor();
  refresh();
}

void RenderResize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  clear();
  shadowValid = false;
}
