/*
 * Converts between code page 437 bytes and what a terminal can show or a keyboard can send. One
 * table of the upper 128 characters serves both directions: glyph lookup indexes it by byte, and
 * the reverse lookup searches it by character. Terminals without UTF-8 are served by a second
 * table of line pieces and by a plain ASCII fallback. The tables are constant and the functions
 * keep no state, so calls may come in any order.
 */
#include "platform/cp437.h"

namespace {

// 00h is shown blank, as the PC shows it.
constexpr char16_t kLow[32] = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Position is meaning here: entry i belongs to byte 80h + i, for both lookups. A line added or
// dropped shifts every later character, and a list left short would still compile, its tail filled
// with zeros.
constexpr char16_t kHigh[128] = {
    // 80h
    u'\u00C7',
    u'\u00FC',
    u'\u00E9',
    u'\u00E2',
    u'\u00E4',
    u'\u00E0',
    u'\u00E5',
    u'\u00E7',
    u'\u00EA',
    u'\u00EB',
    u'\u00E8',
    u'\u00EF',
    u'\u00EE',
    u'\u00EC',
    u'\u00C4',
    u'\u00C5',
    // 90h
    u'\u00C9',
    u'\u00E6',
    u'\u00C6',
    u'\u00F4',
    u'\u00F6',
    u'\u00F2',
    u'\u00FB',
    u'\u00F9',
    u'\u00FF',
    u'\u00D6',
    u'\u00DC',
    u'\u00A2',
    u'\u00A3',
    u'\u00A5',
    u'\u20A7',
    u'\u0192',
    // A0h
    u'\u00E1',
    u'\u00ED',
    u'\u00F3',
    u'\u00FA',
    u'\u00F1',
    u'\u00D1',
    u'\u00AA',
    u'\u00BA',
    u'\u00BF',
    u'\u2310',
    u'\u00AC',
    u'\u00BD',
    u'\u00BC',
    u'\u00A1',
    u'\u00AB',
    u'\u00BB',
    // B0h
    u'\u2591',
    u'\u2592',
    u'\u2593',
    u'\u2502',
    u'\u2524',
    u'\u2561',
    u'\u2562',
    u'\u2556',
    u'\u2555',
    u'\u2563',
    u'\u2551',
    u'\u2557',
    u'\u255D',
    u'\u255C',
    u'\u255B',
    u'\u2510',
    // C0h
    u'\u2514',
    u'\u2534',
    u'\u252C',
    u'\u251C',
    u'\u2500',
    u'\u253C',
    u'\u255E',
    u'\u255F',
    u'\u255A',
    u'\u2554',
    u'\u2569',
    u'\u2566',
    u'\u2560',
    u'\u2550',
    u'\u256C',
    u'\u2567',
    // D0h
    u'\u2568',
    u'\u2564',
    u'\u2565',
    u'\u2559',
    u'\u2558',
    u'\u2552',
    u'\u2553',
    u'\u256B',
    u'\u256A',
    u'\u2518',
    u'\u250C',
    u'\u2588',
    u'\u2584',
    u'\u258C',
    u'\u2590',
    u'\u2580',
    // E0h
    u'\u03B1',
    u'\u00DF',
    u'\u0393',
    u'\u03C0',
    u'\u03A3',
    u'\u03C3',
    u'\u00B5',
    u'\u03C4',
    u'\u03A6',
    u'\u0398',
    u'\u03A9',
    u'\u03B4',
    u'\u221E',
    u'\u03C6',
    u'\u03B5',
    u'\u2229',
    // F0h
    u'\u2261',
    u'\u00B1',
    u'\u2265',
    u'\u2264',
    u'\u2320',
    u'\u2321',
    u'\u00F7',
    u'\u2248',
    u'\u00B0',
    u'\u2219',
    u'\u00B7',
    u'\u221A',
    u'\u207F',
    u'\u00B2',
    u'\u25A0',
    u'\u00A0',
};

// One row pairs a single byte with its piece, not a span of bytes. The rows cover B0h to DFh, one
// each.
struct PieceRange {
  uint8_t byte;
  LinePiece piece;
};

// Single and double lines both fall back to the one line set curses has.
constexpr PieceRange kPieces[] = {
    {0xB0, LinePiece::kShade},      {0xB1, LinePiece::kShade},      {0xB2, LinePiece::kShade},
    {0xB3, LinePiece::kVertical},   {0xB4, LinePiece::kTeeLeft},    {0xB5, LinePiece::kTeeLeft},
    {0xB6, LinePiece::kTeeLeft},    {0xB7, LinePiece::kUpperRight}, {0xB8, LinePiece::kUpperRight},
    {0xB9, LinePiece::kTeeLeft},    {0xBA, LinePiece::kVertical},   {0xBB, LinePiece::kUpperRight},
    {0xBC, LinePiece::kLowerRight}, {0xBD, LinePiece::kLowerRight}, {0xBE, LinePiece::kLowerRight},
    {0xBF, LinePiece::kUpperRight}, {0xC0, LinePiece::kLowerLeft},  {0xC1, LinePiece::kTeeUp},
    {0xC2, LinePiece::kTeeDown},    {0xC3, LinePiece::kTeeRight},   {0xC4, LinePiece::kHorizontal},
    {0xC5, LinePiece::kCross},      {0xC6, LinePiece::kTeeRight},   {0xC7, LinePiece::kTeeRight},
    {0xC8, LinePiece::kLowerLeft},  {0xC9, LinePiece::kUpperLeft},  {0xCA, LinePiece::kTeeUp},
    {0xCB, LinePiece::kTeeDown},    {0xCC, LinePiece::kTeeRight},   {0xCD, LinePiece::kHorizontal},
    {0xCE, LinePiece::kCross},      {0xCF, LinePiece::kTeeUp},      {0xD0, LinePiece::kTeeUp},
    {0xD1, LinePiece::kTeeDown},    {0xD2, LinePiece::kTeeDown},    {0xD3, LinePiece::kLowerLeft},
    {0xD4, LinePiece::kLowerLeft},  {0xD5, LinePiece::kUpperLeft},  {0xD6, LinePiece::kUpperLeft},
    {0xD7, LinePiece::kCross},      {0xD8, LinePiece::kCross},      {0xD9, LinePiece::kLowerRight},
    {0xDA, LinePiece::kUpperLeft},  {0xDB, LinePiece::kBlock},      {0xDC, LinePiece::kBlock},
    {0xDD, LinePiece::kBlock},      {0xDE, LinePiece::kBlock},      {0xDF, LinePiece::kBlock},
};

}  // namespace

char32_t Cp437Glyph(uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return U'\u2302';
  if (byte < 0x80) return byte;
  // Only 80h to FFh get this far, so the index stays within 0 to 127: B3h gives index 51, U+2502,
  // the single vertical line.
  return kHigh[byte - 0x80];
}

// Searches the upper table only, so characters that Cp437Glyph draws for control bytes, such as
// U+00B6 for 14h, are not found and give 0.
uint8_t Cp437FromUnicode(char32_t ch) {
  // ASCII gives 0 too, so a 0 for 'A' does not mean that the code page lacks it.
  if (ch < 0x80) return 0;
  // The index found is the byte's distance from 80h: U+00E9 stands at index 2 and gives 82h.
  for (int i = 0; i < 128; ++i)
    if (kHigh[i] == ch) return static_cast<uint8_t>(0x80 + i);
  return 0;
}

// A linear search through 48 rows; their order does not matter, as no byte occurs twice.
LinePiece Cp437LinePiece(uint8_t byte) {
  for (const PieceRange& p : kPieces)
    if (p.byte == byte) return p.piece;
  // Letters, digits and upper symbols outside the rows end here, FEh (the small square) among
  // them.
  return LinePiece::kNone;
}

// Line-drawing bytes also give '?': C4h does, although Cp437LinePiece has a horizontal line for
// it.
char Cp437Ascii(uint8_t byte) {
  return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}
