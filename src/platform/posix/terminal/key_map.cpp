#include "platform/posix/terminal/key_map.h"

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

constexpr PcKey Key(uint8_t al, uint8_t ah) { return {true, static_cast<uint16_t>(ah << 8 | al)}; }

// The keypad in application mode (DECKPAM), as the terminal sends it, and
// the PC's keypad keys with Num Lock on.
struct KeypadKey {
  const char* sequence;
  uint8_t al;
  uint8_t ah;
};

constexpr KeypadKey kKeypad[] = {
    {"\033OM", 13, kScanEnter}, {"\033Oj", '*', 0x37}, {"\033Ok", '+', 0x4E}, {"\033Om", '-', 0x4A},
    {"\033On", '.', 0x53},      {"\033Oo", '/', 0x35}, {"\033OX", '=', 0x0D}, {"\033Op", '0', 0x52},
    {"\033Oq", '1', 0x4F},      {"\033Or", '2', 0x50}, {"\033Os", '3', 0x51}, {"\033Ot", '4', 0x4B},
    {"\033Ou", '5', 0x4C},      {"\033Ov", '6', 0x4D}, {"\033Ow", '7', 0x47}, {"\033Ox", '8', 0x48},
    {"\033Oy", '9', 0x49},
};
constexpr int kKeypadCount = sizeof kKeypad / sizeof kKeypad[0];
// Our own key codes for them, above every code curses has.
constexpr int kKeypadCodeBase = KEY_MAX + 1;

// The scan codes of the US keyboard's keys with Alt, by the character the
// key types, shifted or not: letters their own scan code, the digit row and
// "-" "=" 78h-83h, the other keys as the enhanced keyboard reports them.
struct AltKey {
  const char* characters;
  uint8_t scan;
};

constexpr AltKey kAltKeys[] = {
    {"qQ", 0x10},  {"wW", 0x11}, {"eE", 0x12}, {"rR", 0x13}, {"tT", 0x14},  {"yY", 0x15},
    {"uU", 0x16},  {"iI", 0x17}, {"oO", 0x18}, {"pP", 0x19}, {"[{", 0x1A},  {"]}", 0x1B},
    {"aA", 0x1E},  {"sS", 0x1F}, {"dD", 0x20}, {"fF", 0x21}, {"gG", 0x22},  {"hH", 0x23},
    {"jJ", 0x24},  {"kK", 0x25}, {"lL", 0x26}, {";:", 0x27}, {"'\"", 0x28}, {"`~", 0x29},
    {"\\|", 0x2B}, {"zZ", 0x2C}, {"xX", 0x2D}, {"cC", 0x2E}, {"vV", 0x2F},  {"bB", 0x30},
    {"nN", 0x31},  {"mM", 0x32}, {",<", 0x33}, {".>", 0x34}, {"/?", 0x35},  {"1!", 0x78},
    {"2@", 0x79},  {"3#", 0x7A}, {"4$", 0x7B}, {"5%", 0x7C}, {"6^", 0x7D},  {"7&", 0x7E},
    {"8*", 0x7F},  {"9(", 0x80}, {"0)", 0x81}, {"-_", 0x82}, {"=+", 0x83},
};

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
  if (code >= static_cast<uint32_t>(kKeypadCodeBase) &&
      code < static_cast<uint32_t>(kKeypadCodeBase + kKeypadCount)) {
    const KeypadKey& key = kKeypad[code - kKeypadCodeBase];
    return Key(key.al, key.ah);
  }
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
  uint8_t byte = Cp437FromUnicode(static_cast<char32_t>(code));
  return Key(byte ? byte : kRefused, 0);
}

}  // namespace

PcKey MapCursesKey(bool functionKey, uint32_t code) {
  return functionKey ? MapFunctionKey(code) : MapCharacter(code);
}

PcKey MapAltKey(uint32_t character) {
  if (character <= ' ' || character >= 0x7F) return {false, 0};
  for (const AltKey& key : kAltKeys)
    for (const char* c = key.characters; *c; ++c)
      if (static_cast<uint32_t>(*c) == character) return Key(0, key.scan);
  return {false, 0};
}

void DefineKeypadSequences() {
  // A sequence the terminal's description already has keeps its meaning
  // (xterm's kent is Esc O M already).
  for (int i = 0; i < kKeypadCount; ++i)
    if (key_defined(kKeypad[i].sequence) == 0) define_key(kKeypad[i].sequence, kKeypadCodeBase + i);
}
