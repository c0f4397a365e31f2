// Host times as DOS date and time words in local time. localtime_r for every
// entry of every directory is the walk's costliest conversion, so the zone's
// offset is learnt per day: a day whose first and last seconds have the same
// offset has that offset throughout (zones change at most twice a year), and
// a day with a change in it is converted second by second.
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/layer_state.h"

namespace {

constexpr int64_t kDaySeconds = 86400;

ZoneState& zone = layer.zone;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool OffsetAt(int64_t seconds, long* offset) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local;
  if (!::localtime_r(&t, &local)) return false;
  *offset = local.tm_gmtoff;
  return true;
}

// The offset of the zone at seconds, learnt for its day when it can be.
bool ZoneOffset(int64_t seconds, long* offset) {
  int64_t day = FloorDiv(seconds, kDaySeconds);
  ZoneDay& known = zone.days[static_cast<size_t>(day) & (zone.days.size() - 1)];
  if (known.day == day && known.whole) {
    *offset = known.offset;
    return true;
  }
  if (known.day == day && known.seen) {
    long first = 0, last = 1;
    if (OffsetAt(day * kDaySeconds, &first) &&
        OffsetAt(day * kDaySeconds + kDaySeconds - 1, &last) && first == last) {
      known.whole = true;
      known.offset = first;
      *offset = first;
      return true;
    }
  } else {
    known = ZoneDay{};
    known.day = day;
    known.seen = true;
  }
  return OffsetAt(seconds, offset);
}

// Days since 1970-01-01 as year, month and day of the proleptic Gregorian calendar.
void CivilFromDays(int64_t days, int64_t* year, int* month, int* dayOfMonth) {
  days += 719468;
  int64_t era = FloorDiv(days, 146097);
  int64_t dayOfEra = days - era * 146097;
  int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  *dayOfMonth = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  *month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace

void FollowTimeZone() {
  const char* tz = std::getenv("TZ");
  if (zone.followed && zone.tzSet == (tz != nullptr) && (!tz || zone.tz == tz)) return;
  zone.days = {};
  zone.stampKnown = false;
  zone.followed = true;
  zone.tzSet = tz != nullptr;
  zone.tz = tz ? tz : "";
}

namespace {

void DosStampOfSecond(int64_t seconds, uint16_t* date, uint16_t* time) {
  // A time too far out for the calendar falls on its side of the range.
  constexpr int64_t kFar = int64_t{1} << 50;
  int64_t year = seconds < 0 ? 0 : 9999;
  int month = 1, day = 1;
  int64_t secondOfDay = 0;
  long offset = 0;
  if (seconds > -kFar && seconds < kFar && ZoneOffset(seconds, &offset)) {
    int64_t local = seconds + offset;
    int64_t days = FloorDiv(local, kDaySeconds);
    secondOfDay = local - days * kDaySeconds;
    // The entries of a directory are mostly of a few days: the calendar date
    // of the last day converted is kept.
    if (days != zone.civilDay) {
      CivilFromDays(days, &zone.civilYear, &zone.civilMonth, &zone.civilDayOfMonth);
      zone.civilDay = days;
    }
    year = zone.civilYear;
    month = zone.civilMonth;
    day = zone.civilDayOfMonth;
  }
  if (year < 1980) {
    *date = (1 << 5) | 1;
    *time = 0;
  } else if (year > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
  } else {
    int hour = static_cast<int>(secondOfDay / 3600);
    int minute = static_cast<int>(secondOfDay / 60 % 60);
    int second = static_cast<int>(secondOfDay % 60);
    *date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    *time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
  }
}

}  // namespace

void DosStampOf(int64_t seconds, uint16_t* date, uint16_t* time) {
  // Files written together share their second: the last one converted is
  // kept until the zone is forgotten.
  if (zone.stampKnown && seconds == zone.stampSeconds) {
    *date = zone.stampDate;
    *time = zone.stampTime;
    return;
  }
  DosStampOfSecond(seconds, date, time);
  zone.stampKnown = true;
  zone.stampSeconds = seconds;
  zone.stampDate = *date;
  zone.stampTime = *time;
}
