// Turns what curses reads from the keyboard into the PC's keystroke: the
// character code (AL) and scan code (AH) that INT 16h returns. A pure
// function so the table can be tested; keyboard.cpp uses it.
#pragma once
#include <cstdint>

struct PcKey {
  bool isKey;     // false for events that are not keystrokes (a resize)
  uint16_t code;  // AH << 8 | AL
};

// functionKey: get_wch said KEY_CODE_YES (code is a KEY_* constant);
// otherwise code is the character typed.
PcKey MapCursesKey(bool functionKey, uint32_t code);
