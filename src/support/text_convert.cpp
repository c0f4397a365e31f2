#include "support/text_convert.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void FormatDosDate(char* text, uint16_t date) {
  int day = date & 0x1F;
  int month = (date >> 5) & 0x0F;
  int year = (date >> 9) + 80;
  if (year > 99) year -= 100;
  std::snprintf(text, kDateTextSize, "%2d-%02d-%2.2d", day, month, year);
}

void FormatDosTime(char* text, uint16_t time) {
  int minutes = (time >> 5) & 0x3F;
  int hours = time >> 11;
  char suffix = hours < 12 ? 'a' : 'p';
  if (hours == 0) hours = 12;
  if (hours > 12) hours -= 12;
  std::snprintf(text, kTimeTextSize, "%2d:%02d%c", hours, minutes, suffix);
}

void SplitFileName(const char* name, char* namePart, size_t namePartSize, char* extension) {
  namePart[0] = '\0';
  extension[0] = '\0';
  const char* dot = std::strchr(name, '.');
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

void CopySubstring(char* destination, const char* source, int16_t start, int16_t length) {
  int i = 0;
  for (; i < length; ++i) destination[i] = source[start - 1 + i];
  destination[i < 0 ? 0 : i] = '\0';
}

void FormatText(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, size, format, args);
  va_end(args);
}
