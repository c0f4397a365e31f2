// Turns what curses reads from the keyboard into the PC's keystroke: the
// character code (AL) and scan code (AH) that INT 16h returns. Pure
// functions so the tables can be tested; keyboard.cpp uses them.
#pragma once
#include <cstdint>

struct PcKey {
  bool isKey;     // false for events that are not keystrokes (a resize)
  uint16_t code;  // AH << 8 | AL
};

// functionKey: get_wch said KEY_CODE_YES (code is a KEY_* constant);
// otherwise code is the character typed.
PcKey MapCursesKey(bool functionKey, uint32_t code);

// The Alt form of a key, for Esc followed at once by a character (how
// terminals send Alt with a key): AL 0 and the scan code of the key that
// types the character, as the PC reports Alt with that key. isKey is false
// for characters that do not make an Alt key (blank, control characters,
// non-ASCII): then Esc and the character are two keys.
PcKey MapAltKey(uint32_t character);

// Teaches curses the keypad keys in application mode (Esc O M for keypad
// Enter, Esc O p to Esc O y for the digits, ...) that the terminal's
// description lacks: TERM=screen and tmux have no kent. Their codes come
// back from get_wch as function keys, which MapCursesKey maps.
void DefineKeypadSequences();
