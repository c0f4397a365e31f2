// PC attribute bytes as colour pairs and flags on colour and monochrome terminals.
#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "platform/posix/terminal/cell_look.h"

namespace {

// How a cell looks; the pair number is the renderer's own affair, checked
// only for fitting and being unique below.
struct Look {
  short foreground;
  short background;
  bool bold;
  bool blink;
  bool reverse;
  bool operator==(const Look&) const = default;
};

struct LookCase {
  uint8_t attribute;
  ColourDepth depth;
  Look look;
};

TEST(TerminalLook, AttributesOfTheDialogueLookAsOnThePc) {
  constexpr auto k8 = ColourDepth::kEight;
  constexpr auto k16 = ColourDepth::kSixteen;
  constexpr auto kMono = ColourDepth::kMonochrome;
  const LookCase cases[] = {
      {0x07, k8, {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {0x70, k8, {COLOR_BLACK, COLOR_WHITE, false, false, false}},
      {0x02, k8, {COLOR_GREEN, COLOR_BLACK, false, false, false}},
      {0x0F, k8, {COLOR_WHITE, COLOR_BLACK, true, false, false}},
      {0x1E, k8, {COLOR_YELLOW, COLOR_BLUE, true, false, false}},
      {0xC4, k8, {COLOR_RED, COLOR_RED, false, true, false}},
      {0x07, k16, {COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {0x70, k16, {COLOR_BLACK, COLOR_WHITE, false, false, false}},
      {0x0F, k16, {8 + COLOR_WHITE, COLOR_BLACK, false, false, false}},
      {0x09, k16, {8 + COLOR_BLUE, COLOR_BLACK, false, false, false}},
      {0x07, kMono, {-1, -1, false, false, false}},
      {0x02, kMono, {-1, -1, false, false, false}},
      {0x70, kMono, {-1, -1, false, false, true}},
      {0x0F, kMono, {-1, -1, true, false, false}},
      {0xF0, kMono, {-1, -1, false, true, true}},
  };
  for (const LookCase& c : cases) {
    CellLook got = LookOfAttribute(c.attribute, c.depth);
    EXPECT_EQ((Look{got.foreground, got.background, got.bold, got.blink, got.reverse}), c.look)
        << std::hex << int(c.attribute);
  }
}

// Pair numbers must fit the terminal and never give two colour pairs one number.
TEST(TerminalLook, EachColourPairHasItsOwnNumberWithinTheCount) {
  for (ColourDepth depth : {ColourDepth::kEight, ColourDepth::kSixteen}) {
    std::set<std::pair<short, short>> colours[256];
    for (int attribute = 0; attribute < 256; ++attribute) {
      CellLook look = LookOfAttribute(static_cast<uint8_t>(attribute), depth);
      ASSERT_GE(look.pair, 0);
      ASSERT_LT(look.pair, PairCount(depth));
      colours[look.pair].insert({look.foreground, look.background});
    }
    for (const auto& set : colours) EXPECT_LE(set.size(), 1u);
    EXPECT_EQ(*colours[0].begin(), std::make_pair(short{COLOR_WHITE}, short{COLOR_BLACK}));
  }
}

}  // namespace
