#include "support/text_convert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint16_t Date(int year, int month, int day) {
  return static_cast<uint16_t>((year - 1980) << 9 | month << 5 | day);
}
uint16_t Time(int hours, int minutes, int seconds = 0) {
  return static_cast<uint16_t>(hours << 11 | minutes << 5 | seconds / 2);
}

struct DateCase {
  uint16_t date;
  const char* text;
};

TEST(FormatDosDate, GivesDayMonthAndTwoDigitYearAcrossCenturies) {
  const DateCase cases[] = {
      {Date(1990, 3, 15), "15-03-90"},
      {Date(1991, 1, 5), " 5-01-91"},
      {Date(2000, 1, 1), " 1-01-00"},
      {Date(2079, 12, 31), "31-12-79"},
      {Date(2100, 1, 1), " 1-01-100"},
      {0x0021, " 1-01-80"},
      {0, " 0-00-80"},
  };
  for (const auto& c : cases) {
    char text[kDateTextSize];
    FormatDosDate(text, c.date);
    EXPECT_STREQ(text, c.text) << c.date;
  }
}

struct TimeCase {
  uint16_t time;
  const char* text;
};

TEST(FormatDosTime, UsesTwelveHourClockAndIgnoresSeconds) {
  const TimeCase cases[] = {
      {Time(0, 15), "12:15a"},      {Time(1, 10), " 1:10a"},  {Time(11, 59), "11:59a"},
      {Time(12, 0), "12:00p"},      {Time(12, 30), "12:30p"}, {Time(13, 5), " 1:05p"},
      {Time(23, 59, 58), "11:59p"}, {Time(24, 0), "12:00p"},
  };
  for (const auto& c : cases) {
    char text[kTimeTextSize];
    FormatDosTime(text, c.time);
    EXPECT_STREQ(text, c.text) << c.time;
  }
}

struct SplitCase {
  const char* name;
  const char* namePart;
  const char* extension;
};

TEST(SplitFileName, SplitsAtTheFirstDot) {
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
    char namePart[kNamePartSize], extension[kExtensionSize];
    SplitFileName(c.name, namePart, sizeof namePart, extension);
    EXPECT_STREQ(namePart, c.namePart) << c.name;
    EXPECT_STREQ(extension, c.extension) << c.name;
  }
}

TEST(SplitFileName, NeverWritesPastSmallFields) {
  char namePart[10];
  char extension[kExtensionSize];
  std::memset(extension, 'x', sizeof extension);
  SplitFileName("VERYLONGNAMEPART.EXTENSION", namePart, sizeof namePart, extension);
  EXPECT_STREQ(namePart, "VERYLONGN");
  EXPECT_STREQ(extension, "EXTE");
  EXPECT_STRNE(extension, "EXT");
}

TEST(CopySubstring, CopiesByPositionFromOne) {
  std::string row;
  for (int i = 0; i < 80; ++i) row += static_cast<char>('0' + i % 10);
  char out[61];
  CopySubstring(out, row.c_str(), 10, 60);
  EXPECT_EQ(std::string(out), row.substr(9, 60));
  CopySubstring(out, row.c_str(), 10, 0);
  EXPECT_STREQ(out, "");
}

}  // namespace
