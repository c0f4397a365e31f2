// Get System Date and Get System Time on the host's local clock, the local
// moment with its zone offset, and the monotonic clock that paces the
// terminal drawing.
#include <time.h>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/posix_internal.h"

namespace {

struct LocalNow {
  struct tm calendar;
  long nanoseconds;
};

LocalNow ReadLocalClock() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  LocalNow local{};
  localtime_r(&now.tv_sec, &local.calendar);
  local.nanoseconds = now.tv_nsec;
  return local;
}

}  // namespace

DosDateParts DosGetDate() {
  LocalNow now = ReadLocalClock();
  return {now.calendar.tm_year + 1900, now.calendar.tm_mon + 1, now.calendar.tm_mday};
}

DosTimeParts DosGetTime() {
  LocalNow now = ReadLocalClock();
  int seconds = now.calendar.tm_sec > 59 ? 59 : now.calendar.tm_sec;  // a leap second
  return {now.calendar.tm_hour, now.calendar.tm_min, seconds,
          static_cast<int>(now.nanoseconds / 10000000)};
}

HostMoment HostLocalMoment() {
  LocalNow now = ReadLocalClock();
  const struct tm& t = now.calendar;
  return {t.tm_year + 1900,
          t.tm_mon + 1,
          t.tm_mday,
          t.tm_hour,
          t.tm_min,
          t.tm_sec > 59 ? 59 : t.tm_sec,
          static_cast<int32_t>(t.tm_gmtoff)};
}

int64_t PosixMonotonicMillis() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
