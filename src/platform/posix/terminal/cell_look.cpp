#include "platform/posix/terminal/cell_look.h"

#include <curses.h>

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) in
// curses colour numbers.
constexpr short kCursesOf[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Grey on black (fg 7, bg 0) must land on pair 0, so the foreground index
// is taken XOR 7.
short PairOf(int foreground, int background, int foregrounds) {
  return static_cast<short>(background * foregrounds + (foreground ^ 7));
}

CellLook MonochromeLook(uint8_t attribute) {
  int foreground = attribute & 0x0F;
  int background = attribute >> 4 & 0x07;
  CellLook look{0, -1, -1, false, false, false};
  look.bold = (foreground & 0x08) != 0;
  look.blink = (attribute & 0x80) != 0;
  look.reverse = background != 0;
  return look;
}

}  // namespace

CellLook LookOfAttribute(uint8_t attribute, ColourDepth depth) {
  if (depth == ColourDepth::kMonochrome) return MonochromeLook(attribute);
  int foreground = attribute & 0x0F;
  int background = attribute >> 4 & 0x07;
  CellLook look{};
  look.blink = (attribute & 0x80) != 0;
  look.background = kCursesOf[background];
  if (depth == ColourDepth::kSixteen) {
    look.foreground = static_cast<short>(kCursesOf[foreground & 7] + (foreground & 8));
    look.pair = PairOf(foreground, background, 16);
  } else {
    look.foreground = kCursesOf[foreground & 7];
    look.bold = (foreground & 0x08) != 0;
    look.pair = PairOf(foreground & 7, background, 8);
  }
  return look;
}

int PairCount(ColourDepth depth) {
  switch (depth) {
    case ColourDepth::kSixteen:
      return 128;
    case ColourDepth::kEight:
      return 64;
    default:
      return 1;
  }
}
