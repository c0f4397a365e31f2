// Draws the 80x25 cell array on the curses screen: CP437 glyphs, attribute
// looks and the visible cursor. Only cells that changed since the last
// drawing are passed to curses; a terminal smaller than 80x25 shows what
// fits at its top-left.
#include <curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/posix/terminal_internal.h"
#include "platform/screen.h"

namespace {

ScreenCell shadow[kScreenRows][kScreenCols];  // what curses was last given
bool shadowValid = false;
int cursorVisibility = -1;  // as last set with curs_set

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

int Smaller(int a, int b) { return a < b ? a : b; }

void PlaceCursor(int rows, int columns) {
  bool inside = textScreen.cursorRow >= 0 && textScreen.cursorRow < rows &&
                textScreen.cursorColumn >= 0 && textScreen.cursorColumn < columns;
  int visibility = textScreen.hiddenCount == 0 && inside ? 1 : 0;
  if (visibility != cursorVisibility) {
    curs_set(visibility);
    cursorVisibility = visibility;
  }
  // Reading a key refreshes stdscr, which puts the cursor at its position.
  if (inside) move(textScreen.cursorRow, textScreen.cursorColumn);
}

}  // namespace

void RenderScreen(bool full) {
  if (!terminal.open) return;
  if (full) cursorVisibility = -1;
  int rows = Smaller(LINES, kScreenRows);
  int columns = Smaller(COLS, kScreenCols);
  bool all = full || !shadowValid;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      ScreenCell cell = textScreen.cells[r][c];
      if (!all && std::memcmp(&cell, &shadow[r][c], sizeof cell) == 0) continue;
      DrawCell(r, c, cell);
      shadow[r][c] = cell;
    }
  }
  shadowValid = true;  // cells outside a small terminal are drawn after its resize
  PlaceCursor(rows, columns);
  refresh();
}

void RenderResize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resize_term(size.ws_row, size.ws_col);
  clear();
  shadowValid = false;
}
