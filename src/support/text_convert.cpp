/*
 * Turns packed DOS values and raw file names into short texts written straight into the caller's
 * buffers. No state is shared, so the functions can be called in any order. The date and time
 * formatters chain PutDecimal: each call starts where the previous one ended, and the formatter
 * adds the terminator that PutDecimal leaves out.
 */
#include "support/text_convert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

char* PutDecimal(char* at, long value, int width, char pad) {
  char digits[24];
  int count = 0;
  // Negating as unsigned keeps the most negative long defined. The digits come out lowest first,
  // so the last loop copies them backwards.
  unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : value;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) digits[count++] = '-';
  for (int i = count; i < width; ++i) *at++ = pad;
  while (count > 0) *at++ = digits[--count];
  return at;
}

// "%2d-%02d-%2.2d": day, month, year of the century (100-107 after 2099).
void FormatDosDate(char* text, uint16_t date) {
  int day = date & 0x1F;
  int month = (date >> 5) & 0x0F;
  // The top seven bits count years from 1980: 0x146F holds 15, 3 and 10, giving "15-03-90".
  int year = (date >> 9) + 80;
  if (year > 99) year -= 100;
  char* at = PutDecimal(text, day, 2, ' ');
  *at++ = '-';
  at = PutDecimal(at, month, 2, '0');
  *at++ = '-';
  at = PutDecimal(at, year, 2, '0');
  *at = '\0';
}

// "%2d:%02d%c" on a 12-hour clock with a or p.
void FormatDosTime(char* text, uint16_t time) {
  int minutes = (time >> 5) & 0x3F;
  int hours = time >> 11;
  // Chosen before the hour is folded to 12, which loses the half of the day: 0 becomes 12a, 12
  // stays 12p, 13 becomes 1p.
  char suffix = hours < 12 ? 'a' : 'p';
  if (hours == 0) hours = 12;
  if (hours > 12) hours -= 12;
  char* at = PutDecimal(text, hours, 2, ' ');
  *at++ = ':';
  at = PutDecimal(at, minutes, 2, '0');
  *at++ = suffix;
  *at = '\0';
}

void FormatAttributes(char (&text)[kAttributeTextSize], uint8_t attribute) {
  text[0] = (attribute & 0x01) ? 'r' : '-';
  text[1] = (attribute & 0x02) ? 'h' : '-';
  text[2] = (attribute & 0x04) ? 's' : '-';
  text[3] = (attribute & 0x20) ? 'a' : '-';
  text[4] = '\0';
}

void SplitFileName(const char* name, char* namePart, size_t namePartSize, char* extension) {
  namePart[0] = '\0';
  extension[0] = '\0';
  const char* dot = std::strchr(name, '.');
  // "A.TAR.GZ" splits into "A" and "TAR.", and a leading dot leaves the name part empty.
  // namePartSize must be at least 1.
  size_t n = dot ? static_cast<size_t>(dot - name) : std::strlen(name);
  if (n > namePartSize - 1) n = namePartSize - 1;
  std::memcpy(namePart, name, n);
  namePart[n] = '\0';
  if (!dot) return;
  size_t e = 0;
  while (e < kExtensionSize - 1 && dot[1 + e] != '\0') {
    extension[e] = dot[1 + e];
    ++e;
  }
  extension[e] = '\0';
}

namespace {

bool IsControlByte(char c) {
  // Where char is signed, bytes from 80h up would compare as negative and be taken for control
  // codes.
  unsigned char b = static_cast<unsigned char>(c);
  return b < 0x20 || b == 0x7F;
}

}  // namespace

void MakeShowable(char* text) {
  for (; *text; ++text)
    if (IsControlByte(*text)) *text = '?';
}

const char* ShowableText(const char* text, char* buffer, size_t size) {
  const char* p = text;
  while (*p && !IsControlByte(*p)) ++p;
  if (!*p || size == 0) return text;
  size_t length = 0;
  for (p = text; *p && length + 1 < size; ++p) buffer[length++] = IsControlByte(*p) ? '?' : *p;
  buffer[length] = '\0';
  return buffer;
}

void CopySubstring(char* destination, const char* source, int16_t start, int16_t length) {
  int i = 0;
  // Does not stop at a terminator, so source must hold start - 1 + length characters.
  for (; i < length; ++i) destination[i] = source[start - 1 + i];
  destination[i < 0 ? 0 : i] = '\0';
}

void FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, size, format, args);
  va_end(args);
}

size_t FormFullName(char* buffer, size_t size, const char* path, const char* namePart,
                    const char* extension) {
  size_t length = 0;
  auto add = [&](const char* part) {
    size_t partLength = std::strlen(part);
    if (length + 1 < size) {
      size_t room = size - 1 - length;
      std::memcpy(buffer + length, part, partLength < room ? partLength : room);
    }
    // Counts even what was cut: "C:\", "EDIT" and "COM" in 8 bytes leave "C:\EDIT" but return 11.
    length += partLength;
  };
  add(path);
  add(namePart);
  add(".");
  add(extension);
  buffer[length < size ? length : size - 1] = '\0';
  return length;
}
