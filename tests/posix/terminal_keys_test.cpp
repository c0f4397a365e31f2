// Curses keys as the PC's character and scan codes (AL, AH).
#include <curses.h>
#include <gtest/gtest.h>

#include "platform/posix/terminal/key_map.h"

namespace {

// Runs tables of keys through MapCursesKey and MapAltKey and compares the PcKey each returns. A
// PcKey carries isKey, which says whether there is a keystroke at all, and code, which packs the
// scan code above the character. MapCursesKey takes curses function keys and plain characters
// alike, told apart by a flag, while MapAltKey takes the character that followed Esc.
struct KeyCase {
  const char* what;
  // Needed because the two number ranges overlap: KEY_F(1) is 265, which is also the character
  // U+0109.
  bool functionKey;
  uint32_t code;
  uint8_t al;
  uint8_t ah;
};

TEST(TerminalKeys, KeysMapToThePcCodes) {
  // Several inputs may share one result: the Backspace key, DEL and Ctrl-H all give 0x0E08. A
  // character outside CP437 still counts as a key, with 0xFF as its character.
  const KeyCase cases[] = {
      {"letter keeps its code", false, 'a', 'a', 0},
      {"digit", false, '7', '7', 0},
      {"brace", false, '{', '{', 0},
      {"Enter", false, '\r', 13, 0x1C},
      {"pasted line feed is Enter", false, '\n', 13, 0x1C},
      {"keypad Enter", true, KEY_ENTER, 13, 0x1C},
      {"Backspace key", true, KEY_BACKSPACE, 8, 0x0E},
      {"DEL byte", false, 127, 8, 0x0E},
      {"Ctrl-H", false, 8, 8, 0x0E},
      {"Esc", false, 27, 27, 0x01},
      {"Tab", false, '\t', 9, 0x0F},
      {"Shift-Tab", true, KEY_BTAB, 0, 0x0F},
      {"F1", true, static_cast<uint32_t>(KEY_F(1)), 0, 0x3B},
      {"F2", true, static_cast<uint32_t>(KEY_F(2)), 0, 0x3C},
      {"F10", true, static_cast<uint32_t>(KEY_F(10)), 0, 0x44},
      {"F11", true, static_cast<uint32_t>(KEY_F(11)), 0, 0x85},
      {"F12", true, static_cast<uint32_t>(KEY_F(12)), 0, 0x86},
      {"Home", true, KEY_HOME, 0, 0x47},
      {"Up", true, KEY_UP, 0, 0x48},
      {"PgUp", true, KEY_PPAGE, 0, 0x49},
      {"Left", true, KEY_LEFT, 0, 0x4B},
      {"Right", true, KEY_RIGHT, 0, 0x4D},
      {"End", true, KEY_END, 0, 0x4F},
      {"Down", true, KEY_DOWN, 0, 0x50},
      {"PgDn", true, KEY_NPAGE, 0, 0x51},
      {"Ins", true, KEY_IC, 0, 0x52},
      {"Del", true, KEY_DC, 0, 0x53},
      {"Ctrl-A", false, 1, 1, 0},
      {"e acute in CP437", false, U'é', 0x82, 0},
      {"pound sign in CP437", false, U'£', 0x9C, 0},
      {"euro is not in CP437", false, U'€', 0xFF, 0},
      {"typed arrow glyph is not Esc", false, U'←', 0xFF, 0},
  };
  for (const KeyCase& c : cases) {
    PcKey key = MapCursesKey(c.functionKey, c.code);
    EXPECT_TRUE(key.isKey) << c.what;
    // The shift binds tighter than the or: Enter gives 0x1C << 8 | 13, which is 0x1C0D.
    EXPECT_EQ(key.code, c.ah << 8 | c.al) << c.what;
  }
}

struct AltCase {
  uint32_t character;
  uint8_t scan;  // 0: Esc and the character stay two keys
};

// Esc and a character at once is Alt with the key that types the character.
TEST(TerminalKeys, AltWithAKeyIsCharacterZeroAndTheKeysScanCode) {
  // Shifted and unshifted characters share a key, so '1' and '!' both give 0x78. The top row from
  // '1' to '=' runs from 0x78 to 0x83.
  const AltCase cases[] = {
      {'a', 0x1E}, {'A', 0x1E}, {'q', 0x10}, {'m', 0x32},  {'z', 0x2C}, {'1', 0x78}, {'!', 0x78},
      {'9', 0x80}, {'0', 0x81}, {'-', 0x82}, {'_', 0x82},  {'=', 0x83}, {'[', 0x1A}, {'}', 0x1B},
      {';', 0x27}, {'"', 0x28}, {'~', 0x29}, {'\\', 0x2B}, {',', 0x33}, {'>', 0x34}, {'?', 0x35},
      {' ', 0},    {27, 0},     {'\r', 0},   {127, 0},     {U'é', 0},
  };
  for (const AltCase& c : cases) {
    PcKey key = MapAltKey(c.character);
    EXPECT_EQ(key.isKey, c.scan != 0) << c.character;
    // For a refused character only isKey is checked, not the code.
    if (c.scan != 0) {
      EXPECT_EQ(key.code, c.scan << 8) << c.character;
    }
  }
}

TEST(TerminalKeys, ResizeAndUnknownFunctionKeysAreNotKeystrokes) {
  // F12 is the last function key with a code, so KEY_F(13) stands for those beyond it.
  for (uint32_t code : {static_cast<uint32_t>(KEY_RESIZE), static_cast<uint32_t>(KEY_MOUSE),
                        static_cast<uint32_t>(KEY_F(13)), static_cast<uint32_t>(KEY_B2)})
    EXPECT_FALSE(MapCursesKey(true, code).isKey) << code;
}

}  // namespace
