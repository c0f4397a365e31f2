// The CP437 table behind the terminal renderer and the keyboard reader.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <cwctype>
#include <set>

#include "platform/cp437.h"

namespace {

struct GlyphCase {
  uint8_t byte;
  char32_t glyph;
};

TEST(TerminalCp437, BoxBytesAndPicturesOfControlBytesAreThePcGlyphs) {
  const GlyphCase cases[] = {
      {0xC9, U'╔'}, {0xBB, U'╗'}, {0xC8, U'╚'}, {0xBC, U'╝'}, {0xBA, U'║'}, {0xCD, U'═'},
      {0xC4, U'─'}, {0xB3, U'│'}, {0xDB, U'█'}, {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'},
      {0x0A, U'◙'}, {0x0D, U'♪'}, {0x1B, U'←'}, {0x7F, U'⌂'}, {0x41, U'A'}, {0x20, U' '},
      {0x80, U'Ç'}, {0x82, U'é'}, {0x9B, U'¢'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const GlyphCase& c : cases) EXPECT_EQ(Cp437Glyph(c.byte), c.glyph) << "byte " << int(c.byte);
}

// A file name holding ESC or CSI bytes must not reach the terminal as one.
TEST(TerminalCp437, EveryByteIsOnePrintableColumnAndNeverAControlCharacter) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  for (int b = 0; b < 256; ++b) {
    char32_t g = Cp437Glyph(static_cast<uint8_t>(b));
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    EXPECT_TRUE(std::iswprint(static_cast<wint_t>(g))) << "byte " << b;
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, "C");
}

// 00h shows blank like 20h; every other byte has a glyph of its own.
TEST(TerminalCp437, NoTwoBytesShareAGlyphButTheBlankNul) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) seen.insert(Cp437Glyph(static_cast<uint8_t>(b)));
  EXPECT_EQ(seen.size(), 255u);
  EXPECT_EQ(Cp437Glyph(0x00), Cp437Glyph(0x20));
}

TEST(TerminalCp437, TypedCharactersFindTheirUpperHalfByteOnly) {
  for (int b = 0x80; b < 256; ++b)
    EXPECT_EQ(Cp437FromUnicode(Cp437Glyph(static_cast<uint8_t>(b))), b) << "byte " << b;
  // A typed arrow or smiley is not a control key; a character the page lacks has no byte.
  for (char32_t ch : {U'←', U'☺', U'⌂', U'A', U'€', U'中'}) EXPECT_EQ(Cp437FromUnicode(ch), 0);
}

TEST(TerminalCp437, WithoutUtf8BoxBytesBecomeLinePiecesAndOthersAscii) {
  const struct {
    uint8_t byte;
    LinePiece piece;
    char ascii;
  } cases[] = {
      {0xC9, LinePiece::kUpperLeft, '?'}, {0xBB, LinePiece::kUpperRight, '?'},
      {0xC8, LinePiece::kLowerLeft, '?'}, {0xBC, LinePiece::kLowerRight, '?'},
      {0xBA, LinePiece::kVertical, '?'},  {0xCD, LinePiece::kHorizontal, '?'},
      {0xDA, LinePiece::kUpperLeft, '?'}, {0xC5, LinePiece::kCross, '?'},
      {0xB1, LinePiece::kShade, '?'},     {0x41, LinePiece::kNone, 'A'},
      {0x7E, LinePiece::kNone, '~'},      {0x1B, LinePiece::kNone, '?'},
      {0x7F, LinePiece::kNone, '?'},      {0x82, LinePiece::kNone, '?'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp437LinePiece(c.byte), c.piece) << "byte " << int(c.byte);
    EXPECT_EQ(Cp437Ascii(c.byte), c.ascii) << "byte " << int(c.byte);
  }
}

}  // namespace
