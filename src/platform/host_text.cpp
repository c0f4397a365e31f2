// DOS text in the host's character set, shared by both platform layers: the
// glyphs come from the code page table the terminal renderer draws with.
#include <cstring>

#include "platform/cp437.h"
#include "platform/host.h"

namespace {

// The UTF-8 bytes of a character below U+10000 (every CP437 glyph is).
size_t Utf8Of(char32_t ch, char* out) {
  if (ch < 0x80) {
    out[0] = static_cast<char>(ch);
    return 1;
  }
  if (ch < 0x800) {
    out[0] = static_cast<char>(0xC0 | ch >> 6);
    out[1] = static_cast<char>(0x80 | (ch & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | ch >> 12);
  out[1] = static_cast<char>(0x80 | (ch >> 6 & 0x3F));
  out[2] = static_cast<char>(0x80 | (ch & 0x3F));
  return 3;
}

}  // namespace

size_t HostTextOf(const char* dosText, char* out, size_t size) {
  size_t length = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(dosText); *p; ++p) {
    char bytes[3];
    size_t n = *p < 0x80 ? Utf8Of(*p, bytes) : Utf8Of(Cp437Glyph(*p), bytes);
    if (length + n >= size) break;
    std::memcpy(out + length, bytes, n);
    length += n;
  }
  if (size > 0) out[length] = '\0';
  return length;
}
