// DOS dates and times of host files are local time, right on both sides of
// every daylight-saving change, however often a day has been met before,
// and they follow a change of TZ; times beyond DOS's calendar stay in it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/layer_state.h"

namespace {

// Sets TZ for one test and puts back what was there.
class DosStampZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) savedTz_ = tz;
    PosixResetLayer();
  }
  void TearDown() override {
    if (hadTz_)
      ::setenv("TZ", savedTz_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
    PosixResetLayer();
  }
  static void UseZone(const char* tz) {
    ::setenv("TZ", tz, 1);
    ::tzset();
    FollowTimeZone();
  }

 private:
  bool hadTz_ = false;
  std::string savedTz_;
};

constexpr char kBerlin[] = "CET-1CEST,M3.5.0,M10.5.0/3";  // +1, +2 from March to October
constexpr char kLordHowe[] = "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0";  // half-hour change

// "DD-MM-YYYY hh:mm:ss" of a DOS date and time word.
std::string Text(uint16_t date, uint16_t time) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", date & 31, (date >> 5) & 15,
                1980 + (date >> 9), time >> 11, (time >> 5) & 63, (time & 31) * 2);
  return text;
}

std::string Stamp(int64_t seconds) {
  uint16_t date = 0, time = 0;
  DosStampOf(seconds, &date, &time);
  return Text(date, time);
}

// What localtime_r says, in the same form.
std::string LocalTimeOf(int64_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  localtime_r(&t, &local);
  uint16_t date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
  uint16_t time =
      static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  return Text(date, time);
}

struct StampCase {
  int64_t seconds;  // UTC
  const char* local;
};

// 2021 in Berlin: clocks go forward at 01:00 UTC on 28 March and back at
// 01:00 UTC on 31 October. Each day is met several times, so its second and
// later conversions go through what was learnt of it.
TEST_F(DosStampZone, BothSidesOfEachChangeAreLocalTime) {
  UseZone(kBerlin);
  const StampCase cases[] = {
      {1616893198, "28-03-2021 01:59:58"},  // 00:59:58 UTC, winter time
      {1616893200, "28-03-2021 03:00:00"},  // 01:00:00 UTC, summer time
      {1616936400, "28-03-2021 15:00:00"},
      {1616886000, "28-03-2021 00:00:00"},  // the day's first local second
      {1635641998, "31-10-2021 02:59:58"},  // 00:59:58 UTC, summer time
      {1635642000, "31-10-2021 02:00:00"},  // 01:00:00 UTC, winter time again
      {1635681600, "31-10-2021 13:00:00"},
      {1623751200, "15-06-2021 12:00:00"},  // a summer day with no change
      {1610712000, "15-01-2021 13:00:00"},  // a winter day with no change
  };
  for (int round = 0; round < 3; ++round)
    for (const StampCase& c : cases) EXPECT_EQ(Stamp(c.seconds), c.local) << c.seconds;
}

// Every quarter hour of two years, twice over, in two zones, agrees with
// localtime_r.
TEST_F(DosStampZone, EveryQuarterHourAgreesWithTheCalendar) {
  for (const char* tz : {kBerlin, kLordHowe}) {
    UseZone(tz);
    for (int pass = 0; pass < 2; ++pass)
      for (int64_t t = 1609459200; t < 1609459200 + 2 * 366 * 86400; t += 900)
        ASSERT_EQ(Stamp(t), LocalTimeOf(t)) << tz << " at " << t;
  }
}

// Days learnt in one zone are not used in the next.
TEST_F(DosStampZone, AChangedZoneIsFollowed) {
  UseZone(kBerlin);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Stamp(1623751200), "15-06-2021 12:00:00");
  UseZone("UTC0");
  EXPECT_EQ(Stamp(1623751200), "15-06-2021 10:00:00");
  UseZone(kLordHowe);
  EXPECT_EQ(Stamp(1623751200), "15-06-2021 20:30:00");
}

TEST(DosStamp, TimesBeyondTheCalendarStayInRange) {
  uint16_t date = 0, time = 0;
  DosStampOf(INT64_MAX / 2, &date, &time);
  EXPECT_EQ(date, (127 << 9) | (12 << 5) | 31);
  EXPECT_EQ(time, (23 << 11) | (58 << 5));
  DosStampOf(INT64_MIN / 2, &date, &time);
  EXPECT_EQ(date, (1 << 5) | 1);
  EXPECT_EQ(time, 0);
}

}  // namespace
