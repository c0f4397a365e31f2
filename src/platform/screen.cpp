/*
 * Keeps the text screen in memory: the drawing functions change the cells, position and attribute
 * in textScreen, and ScreenFlush or ScreenClose copies the position to the visible cursor and has
 * the backend show the result. Text enters through ScreenPut, which stores plain runs itself and
 * leaves control bytes and the last column to PutByte, where tabs, wrapping and scrolling are
 * worked out. The rectangle functions take inclusive edges and do not clip them, so callers must
 * keep every corner inside the 25 by 80 array.
 */
#include "platform/screen.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/screen_backend.h"

TextScreen textScreen;

namespace {

// ScreenBox picks by index: top-left, top-right, bottom-left, bottom-right, vertical, horizontal.
constexpr uint8_t kBoxSets[1][6] = {{0xC9, 0xBB, 0xC8, 0xBC, 0xBA, 0xCD}};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// On the last row the position stays at row 24 and the whole screen moves up instead, its new
// bottom row blank in the current attribute.
void NextRow() {
  textScreen.column = 0;
  if (textScreen.row < kScreenRows - 1) {
    ++textScreen.row;
  } else {
    ScreenScrollUp(0, 0, kScreenRows - 1, kScreenCols - 1, textScreen.attribute);
  }
}

void PutByte(uint8_t c) {
  switch (c) {
    case '\b':
      if (textScreen.column > 0) --textScreen.column;
      return;
    case '\t':
      // Column 10 goes to (10 / 8 + 1) * 8 = 16; from column 72 on the result is 80, cut to 79, so
      // a tab does not wrap.
      textScreen.column = (textScreen.column / 8 + 1) * 8;
      if (textScreen.column > kScreenCols - 1) textScreen.column = kScreenCols - 1;
      return;
    case '\n':
      NextRow();
      return;
    case '\r':
      textScreen.column = 0;
      return;
    default:
      break;
  }
  textScreen.cells[textScreen.row][textScreen.column] = {c, textScreen.attribute};
  // Wraps at once: a character stored in the bottom-right cell already scrolls the screen.
  if (++textScreen.column >= kScreenCols) NextRow();
}

}  // namespace

void ScreenReset() {
  std::memset(&textScreen, 0, sizeof textScreen);
  for (auto& row : textScreen.cells)
    for (auto& cell : row) cell = {' ', 7};
  textScreen.attribute = 7;
}

void ScreenOpen() {
  ScreenBackendOpen();
  textScreen.open = true;
}

void ScreenClose() {
  if (!textScreen.open) return;
  textScreen.cursorRow = textScreen.row;
  textScreen.cursorColumn = textScreen.column;
  // Forced, so that pacing in the backend cannot drop the last changes, and done before the
  // backend closes.
  ScreenBackendPresent(true);
  textScreen.open = false;
  ScreenBackendClose();
}

bool ScreenIsOpen() { return textScreen.open; }

void ScreenMove(int row, int column) {
  textScreen.row = Clamp(row, 0, kScreenRows - 1);
  textScreen.column = Clamp(column, 0, kScreenCols - 1);
}

void ScreenGetPosition(int* row, int* column) {
  *row = textScreen.row;
  *column = textScreen.column;
}

void ScreenFlush() {
  textScreen.cursorRow = textScreen.row;
  textScreen.cursorColumn = textScreen.column;
  // Unforced, so the backend may skip this drawing; the cells keep the changes for a later one.
  ScreenBackendPresent(false);
}

void ScreenSetAttribute(uint8_t attribute) { textScreen.attribute = attribute; }

void ScreenPut(const char* text) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
  while (*p) {
    // Runs of plain characters short of the row's end go straight into the
    // cells; the rest (control bytes, the last column) take PutByte.
    int row = textScreen.row;
    int column = textScreen.column;
    uint8_t attribute = textScreen.attribute;
    ScreenCell* cell = &textScreen.cells[row][column];
    while (*p >= 0x20 && column < kScreenCols - 1) {
      cell->ch = *p++;
      cell->attr = attribute;
      ++cell;
      ++column;
    }
    // PutByte works from textScreen, so the column must be written back first.
    textScreen.column = column;
    if (*p) PutByte(*p++);
  }
}

void ScreenPutField(const char* text, int width) {
  int column = textScreen.column;
  if (width > kScreenCols - column) width = kScreenCols - column;
  if (width <= 0) return;
  ScreenCell* cell = &textScreen.cells[textScreen.row][column];
  uint8_t attribute = textScreen.attribute;
  // Bounded by width, at most 80 here, so the text fits chars and needs no terminator within the
  // field.
  size_t length = strnlen(text, static_cast<size_t>(width));
  // A whole row of cells made apart from the screen, then the field's part
  // copied: the compiler fills a row of fixed length a vector at a time (the
  // status bar takes a field after every file).
  uint8_t chars[kScreenCols];
  std::memcpy(chars, text, length);
  std::memset(chars + length, ' ', kScreenCols - length);
  ScreenCell field[kScreenCols];
  for (int i = 0; i < kScreenCols; ++i) field[i] = {chars[i], attribute};
  std::memcpy(cell, field, static_cast<size_t>(width) * sizeof field[0]);
  // A field that reaches the edge leaves the position on column 79 without wrapping, so the next
  // character overwrites the field's last cell.
  textScreen.column = column + width < kScreenCols ? column + width : kScreenCols - 1;
}

void ScreenPrint(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  ScreenPut(buffer);
}

void ScreenEraseToEndOfLine() {
  for (int c = textScreen.column; c < kScreenCols; ++c)
    textScreen.cells[textScreen.row][c] = {' ', textScreen.attribute};
}

void ScreenEraseToEndOfScreen() {
  ScreenEraseToEndOfLine();
  for (int r = textScreen.row + 1; r < kScreenRows; ++r)
    for (auto& cell : textScreen.cells[r]) cell = {' ', textScreen.attribute};
}

void ScreenBox(int style, uint8_t attribute, int top, int left, int bottom, int right) {
  const uint8_t* set = kBoxSets[Clamp(style, 0, 0)];
  for (int c = left + 1; c < right; ++c) {
    textScreen.cells[top][c] = {set[5], attribute};
    textScreen.cells[bottom][c] = {set[5], attribute};
  }
  for (int r = top + 1; r < bottom; ++r) {
    textScreen.cells[r][left] = {set[4], attribute};
    textScreen.cells[r][right] = {set[4], attribute};
  }
  textScreen.cells[top][left] = {set[0], attribute};
  textScreen.cells[top][right] = {set[1], attribute};
  textScreen.cells[bottom][left] = {set[2], attribute};
  textScreen.cells[bottom][right] = {set[3], attribute};
}

void ScreenFill(uint16_t word, int top, int left, int bottom, int right) {
  // 0x1F20 gives character 0x20 in attribute 0x1F.
  ScreenCell cell{static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) textScreen.cells[r][c] = cell;
}

// Works from the top down, so each row is copied up before the one below overwrites it; with top
// equal to bottom the row is only blanked.
void ScreenScrollUp(int top, int left, int bottom, int right, uint8_t attribute) {
  size_t width = static_cast<size_t>(right - left + 1);
  if (width == kScreenCols - 2) {
    // A framed window as wide as the screen, the one that scrolls after
    // every file shown: rows of a known width are moved without a call.
    for (int r = top; r < bottom; ++r)
      std::memcpy(&textScreen.cells[r][left], &textScreen.cells[r + 1][left],
                  sizeof(ScreenCell) * (kScreenCols - 2));
  } else {
    for (int r = top; r < bottom; ++r)
      std::memcpy(&textScreen.cells[r][left], &textScreen.cells[r + 1][left],
                  sizeof(ScreenCell) * width);
  }
  // The blank row made apart and copied, as in ScreenPutField: the window
  // scrolls after every file shown.
  ScreenCell blank[kScreenCols];
  for (ScreenCell& cell : blank) cell = {' ', attribute};
  if (right >= left)
    std::memcpy(&textScreen.cells[bottom][left], blank,
                sizeof(ScreenCell) * static_cast<size_t>(right - left + 1));
}

// The caller's array needs (bottom - top + 1) * (right - left + 1) cells: 30 for 3 rows of 10.
void ScreenSave(int top, int left, int bottom, int right, ScreenCell* cells) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) *cells++ = textScreen.cells[r][c];
}

void ScreenRestore(int top, int left, int bottom, int right, const ScreenCell* cells) {
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) textScreen.cells[r][c] = *cells++;
}

void ScreenHideCursor() { ++textScreen.hiddenCount; }

void ScreenShowCursor() {
  // An extra show is ignored; a negative count would swallow the next hide.
  if (textScreen.hiddenCount > 0) --textScreen.hiddenCount;
}

void ScreenClearAll() {
  // Position and attribute come first, because the erase starts at one and fills with the other.
  ScreenMove(0, 0);
  ScreenSetAttribute(7);
  ScreenEraseToEndOfScreen();
}
