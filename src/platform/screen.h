// The 80x25 text screen: an array of cells (CP437 byte and attribute) with an
// output position, a current attribute and a nested hidden-cursor count. All
// drawing is done on this array (the "video memory" that tests read); the
// posix renderer copies it to the terminal at flush points.
#pragma once
#include <cstdint>

constexpr int kScreenRows = 25;
constexpr int kScreenCols = 80;

struct ScreenCell {
  uint8_t ch;
  uint8_t attr;
};

struct TextScreen {
  ScreenCell cells[kScreenRows][kScreenCols];
  int row;
  int column;
  uint8_t attribute;
  int hiddenCount;  // cursor hidden while above zero
  bool open;
  int cursorRow;  // the visible cursor, placed at each flush
  int cursorColumn;
};
extern TextScreen textScreen;

void ScreenOpen();
void ScreenClose();  // visible cursor to the output position, shape restored
bool ScreenIsOpen();

void ScreenMove(int row, int column);
void ScreenGetPosition(int* row, int* column);
void ScreenFlush();  // the visible cursor goes to the output position

void ScreenSetAttribute(uint8_t attribute);
// Puts text at the output position: BS, TAB, LF and CR act; other bytes
// (control bytes included) are stored as characters; the last column wraps.
void ScreenPut(const char* text);
// Puts exactly width cells from the output position, within its row: the
// text cut or padded with blanks ("%-*.*s"), every byte stored as a
// character. The StatusLine and the ScanWindow lines are such fields.
void ScreenPutField(const char* text, int width);
void ScreenPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ScreenEraseToEndOfLine();
void ScreenEraseToEndOfScreen();

// Box style 0: the double-line set C9 BB C8 BC BA CD.
void ScreenBox(int style, uint8_t attribute, int top, int left, int bottom, int right);
// Word: character in the low byte, attribute in the high byte. Edges included.
void ScreenFill(uint16_t word, int top, int left, int bottom, int right);
void ScreenScrollUp(int top, int left, int bottom, int right, uint8_t attribute);
// Copies the rectangle's cells out to / back from cells[], row by row.
void ScreenSave(int top, int left, int bottom, int right, ScreenCell* cells);
void ScreenRestore(int top, int left, int bottom, int right, const ScreenCell* cells);

void ScreenHideCursor();
void ScreenShowCursor();

// Blanks the whole array in attribute 7 with the position at the top-left.
void ScreenClearAll();
// Resets the model to its state before the program opened the screen.
void ScreenReset();
