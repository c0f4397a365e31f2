/*
 * Checks and converts the report's time stamps, and makes new ones from file times or the clock.
 * Text is read at fixed positions and each part is checked before any arithmetic. Dates become day
 * counts and back through two routines that undo each other, so a zone offset is a plain
 * subtraction of seconds. Nothing is kept between calls.
 */
#include "estate/base/audit_time.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace estate {

namespace {

// A sign, a blank or the end of the text makes it fail, and value then holds only the digits read
// so far.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The month must be 1 to 12, as it indexes the table; IsDate tests it first.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
long long DaysFromCivil(int y, int m, int d) {
  // January and February count with the year before, which puts the leap day at the end of the
  // counted year: 2026-01-15 is in year 2025, month 10 from March.
  y -= m <= 2;
  long long era = (y >= 0 ? y : y - 399) / 400;
  long long yoe = y - era * 400;
  long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The civil date of days since 1970-01-01 (Howard Hinnant's algorithm).
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Computed, not asked of the C library: the readers' threads call it.
std::string UtcText(long long seconds) {
  // Rounds down before 1970 too, so rest is never negative: -1 second gives day -1 and rest 86399,
  // which is 23:59:59.
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long rest = seconds - days * 86400;
  int y, m, d;
  CivilFromDays(days, y, m, d);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lldZ", y, m, d, rest / 3600,
                rest / 60 % 60, rest % 60);
  return text;
}

// Reads the fields as if they were UTC; LocalStamp subtracts two such results to get the zone
// offset, even across midnight.
long long SecondsOf(const std::tm& tm) {
  return DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
         tm.tm_min * 60 + tm.tm_sec;
}

std::string LocalStamp(std::time_t t) {
  // The _r forms: the readers' threads date files while the loader dates audits.
  std::tm local{}, utc{};
  localtime_r(&t, &local);
  gmtime_r(&t, &utc);
  long offset = static_cast<long>((SecondsOf(local) - SecondsOf(utc)) / 60);
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  // The sign is printed apart from the digits: -210 minutes is shown as 210, giving "-03:30".
  long shown = offset < 0 ? -offset : offset;
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', shown / 60, shown % 60);
  return std::string(text) + zone;
}

}  // namespace

bool IsDate(std::string_view text) {
  int year, month, day;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day))
    return false;
  return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

std::optional<std::string> StampToUtc(std::string_view stamp) {
  int hour, minute, second, zoneHours = 0, zoneMinutes = 0;
  // The shortest stamp has 19 characters of date and time and a "Z". IsDate passing here is why
  // the later Digits calls for the date go unchecked.
  if (stamp.size() < 20 || !IsDate(stamp.substr(0, 10)) || stamp[10] != 'T') return {};
  if (stamp[13] != ':' || stamp[16] != ':' || !Digits(stamp, 11, 2, hour) ||
      !Digits(stamp, 14, 2, minute) || !Digits(stamp, 17, 2, second))
    return {};
  // Second 60 is let through for leap seconds and carries over: 23:59:60Z becomes 00:00:00Z of the
  // next day.
  if (hour > 23 || minute > 59 || second > 60) return {};
  std::string_view zone = stamp.substr(19);
  int sign = 0;
  if (zone != "Z") {
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return {};
    if (!Digits(zone, 1, 2, zoneHours) || !Digits(zone, 4, 2, zoneMinutes)) return {};
    if (zoneHours > 23 || zoneMinutes > 59) return {};
    sign = zone[0] == '+' ? 1 : -1;
  }
  int year, month, day;
  Digits(stamp, 0, 4, year);
  Digits(stamp, 5, 2, month);
  Digits(stamp, 8, 2, day);
  // A zone ahead of UTC is subtracted, and the date may change: 2026-03-01T00:30:00+01:00 becomes
  // 2026-02-28T23:30:00Z.
  long long seconds = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second -
                      sign * (zoneHours * 3600 + zoneMinutes * 60);
  return UtcText(seconds);
}

std::optional<std::string> FileTimeStamp(const std::string& path) {
  std::error_code error;
  auto written = std::filesystem::last_write_time(path, error);
  if (error) return {};
  // The file clock may count from another epoch, so its time is moved to the system clock first.
  auto system = std::chrono::file_clock::to_sys(written);
  return LocalStamp(std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(system)));
}

std::string NowStamp() { return LocalStamp(std::time(nullptr)); }

}  // namespace estate
