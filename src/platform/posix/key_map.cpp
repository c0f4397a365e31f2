/*
 * Turns one curses input code into the PC's key word, with the character in the low byte and the
 * scan code in the high byte. The caller's flag picks the path: function codes may yield no key,
 * while characters always yield one, if need be the refused mark. No state is kept between calls.
 */
#include "platform/posix/key_map.h"

#include <curses.h>

#include "platform/cp437.h"

namespace {

constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF11 = 0x85;
constexpr uint8_t kScanF12 = 0x86;
constexpr uint8_t kRefused = 0xFF;  // a character the code page lacks

struct Extended {
  int curses;
  uint8_t scan;
};

constexpr Extended kExtended[] = {
    {KEY_HOME, 0x47},  {KEY_A1, 0x47},    {KEY_UP, 0x48},  {KEY_PPAGE, 0x49}, {KEY_A3, 0x49},
    {KEY_LEFT, 0x4B},  {KEY_RIGHT, 0x4D}, {KEY_END, 0x4F}, {KEY_C1, 0x4F},    {KEY_DOWN, 0x50},
    {KEY_NPAGE, 0x51}, {KEY_C3, 0x51},    {KEY_IC, 0x52},  {KEY_DC, 0x53},    {KEY_BTAB, kScanTab},
};

// Enter, for example, packs 13 and 0x1C into 0x1C0D.
constexpr PcKey Key(uint8_t al, uint8_t ah) { return {true, static_cast<uint16_t>(ah << 8 | al)}; }

PcKey MapFunctionKey(uint32_t code) {
  switch (code) {
    case KEY_ENTER:
      return Key(13, kScanEnter);
    case KEY_BACKSPACE:
      return Key(8, kScanBackspace);
    case KEY_F(11):
      return Key(0, kScanF11);
    case KEY_F(12):
      return Key(0, kScanF12);
    default:
      break;
  }
  // F1 to F10 have consecutive scan codes, so F10 gives 0x3B + 9 = 0x44; F11 and F12 break the run
  // and are matched above.
  if (code >= static_cast<uint32_t>(KEY_F(1)) && code <= static_cast<uint32_t>(KEY_F(10)))
    return Key(0, static_cast<uint8_t>(kScanF1 + (code - KEY_F(1))));
  for (const Extended& e : kExtended)
    if (static_cast<uint32_t>(e.curses) == code) return Key(0, e.scan);
  return {false, 0};  // KEY_RESIZE, mouse events and keys the PC lacks
}

PcKey MapCharacter(uint32_t code) {
  switch (code) {
    case '\r':
    case '\n':  // pasted lines end in line feeds
      return Key(13, kScanEnter);
    case 8:
    case 127:
      return Key(8, kScanBackspace);
    case 27:
      return Key(27, kScanEsc);
    case '\t':
      return Key(9, kScanTab);
    case 0:
      return Key(0, 0x03);  // Ctrl-@, as the PC reports it
    default:
      break;
  }
  if (code < 0x80) return Key(static_cast<uint8_t>(code), 0);
  // A zero byte means no CP437 equivalent; NUL itself was handled in the switch.
  uint8_t byte = Cp437FromUnicode(static_cast<char32_t>(code));
  return Key(byte ? byte : kRefused, 0);
}

}  // namespace

// The flag is essential because the ranges overlap: 259 is both KEY_UP and the character U+0103.
PcKey MapCursesKey(bool functionKey, uint32_t code) {
  return functionKey ? MapFunctionKey(code) : MapCharacter(code);
}
