/*
 * Checks, converts and cuts the short strings that the known-software readers compare, bind and
 * give out. HexValue alone decides what a hex digit is, so IsHexDigest and DecodeHex agree on it.
 * CleanText walks its input with Utf8Length and sends one- and two-byte characters through
 * AppendCodePoint, where control characters become blanks. Nothing here keeps state between calls,
 * so they may come in any order.
 */
#include "identify/known_text.h"

#include <cstring>

#include "platform/dos_rules.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the valid UTF-8 sequence at text[i], 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not valid).
size_t Utf8Length(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  // ASCII gives 0 here too, as does a stray continuation byte; CleanText then takes the byte by
  // itself. 0xC0 and 0xC1 could only begin overlong forms.
  size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
  if (length == 0 || i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  // Four leads narrow the range of the second byte: E0 80 would be overlong, ED A0 would begin the
  // surrogates at U+D800, F0 80 would be overlong, and F4 90 would be U+110000.
  unsigned char second = byte(i + 1);
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second > 0x9F) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  return length;
}

void AppendCodePoint(std::string& out, unsigned value) {
  if (value < 0x20 || value == 0x7F || (value >= 0x80 && value < 0xA0)) {
    out += ' ';
  } else if (value < 0x80) {
    out += static_cast<char>(value);
  } else {
    // Two bytes are enough because CleanText passes at most 0x7FF. For example 0xE9 becomes C3 A9.
    out += static_cast<char>(0xC0 | value >> 6);
    out += static_cast<char>(0x80 | (value & 0x3F));
  }
}

}  // namespace

bool IsHexDigest(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (HexValue(c) < 0) return false;
  return true;
}

std::string UpperHex(std::string_view text) { return DosUpperText(text); }

std::string LowerHex(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c + 32);
  return out;
}

// bytes must have room for text.size() / 2. A bad digit is noticed only when its pair is reached,
// so the pairs before it have been written by then. Empty text succeeds and writes nothing.
bool DecodeHex(std::string_view text, uint8_t* bytes) {
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = HexValue(text[i]), low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes[i / 2] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

bool SameDosName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (DosUpper(a[i]) != DosUpper(b[i])) return false;
  return true;
}

std::string UpperDosName(std::string_view name) { return DosUpperText(name); }

std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t length = Utf8Length(text, i);
    if (length == 2) {
      // C2 85 gives 2 << 6 | 5 = 0x85, a C1 control, hence a blank. Longer sequences start at
      // U+0800 and need no such test.
      unsigned value = (static_cast<unsigned char>(text[i]) & 0x1F) << 6 |
                       (static_cast<unsigned char>(text[i + 1]) & 0x3F);
      AppendCodePoint(out, value);  // U+0080-U+009F are control characters too
    } else if (length > 2) {
      out.append(text.substr(i, length));
    } else {
      AppendCodePoint(out, static_cast<unsigned char>(text[i]));
      length = 1;
    }
    i += length;
  }
  return out;
}

void CopyCut(char* out, size_t size, std::string_view text) {
  if (size == 0) return;
  // One byte is kept for the terminator: with size 4, a text of 3 bytes fits whole and one of 5
  // starts from a cut at 3, which then moves back if byte 3 continues a character.
  size_t length = text.size() < size ? text.size() : size - 1;
  // Back to the start of a character: never leave half of one.
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}
