// Code page 437 as the terminal renderer and the keyboard reader need it:
// the Unicode glyph of every byte, the line-drawing piece a byte stands for
// (for terminals without UTF-8) and the byte of a typed Unicode character.
// Used by the terminal renderer and keyboard reader (posix) and by the host
// text of the CSV companion (host_text.cpp), which both platform layers share.
#pragma once
#include <cstdint>

// The glyph the PC shows for a byte. Bytes below 20h and 7Fh give their
// pictures (01h is a smiling face), never a control character.
char32_t Cp437Glyph(uint8_t byte);

// The CP437 byte of a character at or above 80h, or 0 when the code page
// has no such character (or when its byte is ASCII or a picture of a
// control byte, so typing one cannot act as a control key).
uint8_t Cp437FromUnicode(char32_t ch);

// Line-drawing pieces that a terminal without UTF-8 can still draw.
enum class LinePiece : uint8_t {
  kNone,
  kUpperLeft,
  kUpperRight,
  kLowerLeft,
  kLowerRight,
  kVertical,
  kHorizontal,
  kTeeRight,  // ├
  kTeeLeft,   // ┤
  kTeeDown,   // ┬
  kTeeUp,     // ┴
  kCross,
  kShade,
  kBlock,
};
LinePiece Cp437LinePiece(uint8_t byte);

// A printable ASCII stand-in for a byte: itself for 20h-7Eh, '?' otherwise.
char Cp437Ascii(uint8_t byte);
