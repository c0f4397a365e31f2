/*
 * Checks the conversions of DOS dates, times and file names into fixed-size text fields against
 * expected strings. The packers build the 16-bit inputs, each conversion writes into a guarded
 * buffer, and the tests look at the text and then at the bytes behind it. The tables go beyond
 * valid input, such as month 0 or hour 31, to pin what those values give.
 */
#include "support/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Years count from 1980 in the bits above 9, the month starts at bit 5: 15 March 1990 is 10 << 9 |
// 3 << 5 | 15 = 0x146F.
uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
uint16_t Time(int hours, int minutes, int seconds = 0) {
  return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

// A text buffer of the size the callers give, with guard bytes behind it
// that no conversion may touch (the sanitizer cannot see inside one object).
template <size_t N>
struct Guarded {
  char text[N];
  unsigned char guard[8];
  // The text is filled too, so it holds no NUL until the conversion writes one.
  Guarded() { std::memset(this, 0x5A, sizeof *this); }
  bool GuardIntact() const {
    for (unsigned char c : guard)
      if (c != 0x5A) return false;
    return true;
  }
};

struct DateCase {
  uint16_t date;
  const char* text;
};

TEST(FormatDosDate, GivesDayMonthAndTwoDigitYearAcrossCenturies) {
  // A century is taken off only once: 2079 gives 79, but 2100 gives 100, so the year needs room
  // for three digits.
  const DateCase cases[] = {
      {Date(1990, 3, 15), "15-03-90"},
      {Date(1991, 1, 5), " 5-01-91"},
      {Date(2000, 1, 1), " 1-01-00"},
      {Date(2079, 12, 31), "31-12-79"},
      {Date(2100, 1, 1), " 1-01-100"},
      {0x0021, " 1-01-80"},
      {0, " 0-00-80"},
      {0xFFFF, "31-15-107"},  // every field at its widest
  };
  for (const auto& c : cases) {
    Guarded<kDateTextSize> text;
    FormatDosDate(text.text, c.date);
    EXPECT_STREQ(text.text, c.text) << c.date;
    EXPECT_TRUE(text.GuardIntact()) << c.date;
  }
}

struct TimeCase {
  uint16_t time;
  const char* text;
};

TEST(FormatDosTime, UsesTwelveHourClockAndIgnoresSeconds) {
  // From hour 13 on, 12 is subtracted without a range check: 24 gives 12 and 31 gives 19, both
  // "p".
  const TimeCase cases[] = {
      {Time(0, 15), "12:15a"},      {Time(1, 10), " 1:10a"},  {Time(11, 59), "11:59a"},
      {Time(12, 0), "12:00p"},      {Time(12, 30), "12:30p"}, {Time(13, 5), " 1:05p"},
      {Time(23, 59, 58), "11:59p"}, {Time(24, 0), "12:00p"},  {0xFFFF, "19:63p"},
  };
  for (const auto& c : cases) {
    Guarded<kTimeTextSize> text;
    FormatDosTime(text.text, c.time);
    EXPECT_STREQ(text.text, c.text) << c.time;
    EXPECT_TRUE(text.GuardIntact()) << c.time;
  }
}

struct SplitCase {
  const char* name;
  const char* namePart;
  const char* extension;
};

TEST(SplitFileName, SplitsAtTheFirstDot) {
  // A dot in a directory part counts as the first dot, and the extension keeps four characters at
  // most: "2/SETUP.EXE" becomes "2/SE".
  const SplitCase cases[] = {
      {"README", "README", ""},
      {"PROG.EXE", "PROG", "EXE"},
      {"A.B", "A", "B"},
      {"..", "", "."},
      {"BIN/SETUP.EXE", "BIN/SETUP", "EXE"},
      {"V1.2/SETUP.EXE", "V1", "2/SE"},
      {"SETUP.EXEC", "SETUP", "EXEC"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    Guarded<kNamePartSize> namePart;
    Guarded<kExtensionSize> extension;
    SplitFileName(c.name, namePart.text, sizeof namePart.text, extension.text);
    EXPECT_STREQ(namePart.text, c.namePart) << c.name;
    EXPECT_STREQ(extension.text, c.extension) << c.name;
    EXPECT_TRUE(namePart.GuardIntact() && extension.GuardIntact()) << c.name;
  }
}

TEST(SplitFileName, NeverWritesPastSmallFields) {
  // Ten bytes hold nine characters and the NUL.
  Guarded<10> namePart;
  Guarded<kExtensionSize> extension;
  SplitFileName("VERYLONGNAMEPART.EXTENSION", namePart.text, sizeof namePart.text, extension.text);
  EXPECT_STREQ(namePart.text, "VERYLONGN");
  EXPECT_STREQ(extension.text, "EXTE");
  EXPECT_TRUE(namePart.GuardIntact());
  EXPECT_TRUE(extension.GuardIntact());
}

TEST(CopySubstring, CopiesByPositionFromOne) {
  std::string row;
  for (int i = 0; i < 80; ++i) row += static_cast<char>('0' + i % 10);
  Guarded<61> out;
  CopySubstring(out.text, row.c_str(), 10, 60);
  EXPECT_EQ(std::string(out.text), row.substr(9, 60));
  EXPECT_TRUE(out.GuardIntact());
  // The buffer still holds the 60 characters copied before, so an empty result proves that a count
  // of 0 writes the NUL.
  CopySubstring(out.text, row.c_str(), 10, 0);
  EXPECT_STREQ(out.text, "");
}

}  // namespace
