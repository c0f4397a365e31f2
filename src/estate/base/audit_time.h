// Times and dates of the estate report: the audits' audited_at stamps (ISO
// 8601 with a zone offset, as the CSV files carry them) brought to UTC so that
// audits made in different zones compare; the stamp of a file's modification
// time for files written before the stamps were kept; and the plain dates of
// --stale-before. Used by the loader, the command line and the report.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace estate {

// "2026-12-25T02:15:00+01:00" (or "...Z") as UTC, "2026-12-25T01:15:00Z";
// nothing when the text is not such a stamp or names no real time.
std::optional<std::string> StampToUtc(std::string_view stamp);

// True for "YYYY-MM-DD" naming a real day of the Gregorian calendar.
bool IsDate(std::string_view text);

// The local time of a file's last modification as a stamp with its zone
// offset, "2026-12-25T14:02:11+00:00"; nothing when the file cannot be read.
std::optional<std::string> FileTimeStamp(const std::string& path);

// The current local time as such a stamp.
std::string NowStamp();

}  // namespace estate
