// Audit stamps brought to UTC across days, months, years and leap days (the
// expected instants are GNU date's: date -u -d STAMP), and the forms refused.
#include "estate/base/audit_time.h"

#include <gtest/gtest.h>

namespace {

TEST(AuditTime, BringsStampsToUtc) {
  const std::pair<const char*, const char*> cases[] = {
      {"2026-12-25T02:15:00+01:00", "2026-12-25T01:15:00Z"},
      {"2027-01-01T00:30:00+01:00", "2026-12-31T23:30:00Z"},
      {"2024-02-28T23:00:00-05:00", "2024-02-29T04:00:00Z"},
      {"2000-03-01T00:00:00+14:00", "2000-02-29T10:00:00Z"},
      {"1969-12-31T23:59:59-00:30", "1970-01-01T00:29:59Z"},
      {"2026-06-30T12:00:00Z", "2026-06-30T12:00:00Z"},
  };
  for (auto [stamp, utc] : cases) EXPECT_EQ(estate::StampToUtc(stamp).value_or("(none)"), utc);
}

TEST(AuditTime, RefusesWhatIsNotAStampOrADay) {
  for (const char* stamp :
       {"2026-12-25T02:15:00", "2026-12-25 02:15:00+01:00", "2026-02-30T00:00:00Z",
        "2026-12-25T24:00:00Z", "2026-12-25T02:15:00+1:00", "2026-12-25T02:15:00+01:00x",
        "26-12-25T02:15:00Z", ""})
    EXPECT_FALSE(estate::StampToUtc(stamp)) << stamp;
  EXPECT_TRUE(estate::IsDate("2024-02-29"));
  EXPECT_TRUE(estate::IsDate("2000-02-29"));
  for (const char* day : {"2023-02-29", "1900-02-29", "2026-13-01", "2026-1-01", "2026-01-00"})
    EXPECT_FALSE(estate::IsDate(day)) << day;
}

}  // namespace
