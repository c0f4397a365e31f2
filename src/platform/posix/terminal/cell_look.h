// How a PC attribute byte looks on a terminal: the curses colour pair, its
// colours and the bold, blink and reverse flags. Pure, so the colour and
// monochrome rules can be tested; render.cpp uses it.
#pragma once
#include <cstdint>

enum class ColourDepth : uint8_t {
  kMonochrome,  // video mode 7: no colours, or NO_COLOR set
  kEight,       // bright foregrounds drawn bold
  kSixteen,     // bright foregrounds as curses colours 8-15
};

struct CellLook {
  short pair;        // 0 is grey on black (the terminal's pair 0 is set so)
  short foreground;  // curses colour numbers of the pair; -1 in monochrome
  short background;
  bool bold;
  bool blink;
  bool reverse;
  bool operator==(const CellLook&) const = default;
};

CellLook LookOfAttribute(uint8_t attribute, ColourDepth depth);

// How many pairs the depth uses (pairs 1 to this number less one are set up).
int PairCount(ColourDepth depth);
