#include "scan/unreadable_parts.h"

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/host.h"
#include "state/run_state.h"

namespace {

// A DOS path of the walk, an 8.3 name and a backslash, each character up
// to three bytes in the host's text, and a host path of the same depth.
constexpr size_t kNameCapacity = 3 * (4096 + 16);
constexpr size_t kLineCapacity = 3 * kNameCapacity;

// Control characters (a host name may hold a line feed) would break the
// line in two, or reach the terminal: they show as '?'.
void MakeOneLine(char* text) {
  for (; *text; ++text) {
    unsigned char c = static_cast<unsigned char>(*text);
    if (c < 0x20 || c == 0x7F) *text = '?';
  }
}

// "talvikon: NAME (SOURCE): REASON", without the parenthesis when there is
// no source, without ": REASON" when there is no reason; a drive's name
// ends in its colon already ("talvikon: Q: not a drive...").
void Report(const char* name, const char* source, const char* reason) {
  static char line[kLineCapacity];
  bool sourced = source && source[0];
  size_t length = std::strlen(name);
  const char* colon = !sourced && length > 0 && name[length - 1] == ':' ? " " : ": ";
  // Room is kept for the line feed.
  std::snprintf(line, sizeof line - 1, "talvikon: %s%s%s%s%s%s", name, sourced ? " (" : "",
                sourced ? source : "", sourced ? ")" : "", reason ? colon : "",
                reason ? reason : "");
  MakeOneLine(line);
  std::strcat(line, "\n");
  ErrorStreamReport(line);
  ++unreadableParts;
}

}  // namespace

void NoteUnreadablePart(const char* dosPath, const char* reason) {
  static char name[kNameCapacity];
  static char source[kNameCapacity];
  HostTextOf(dosPath, name, sizeof name);
  // A drive's root that cannot be read names what stands behind the drive.
  bool root = dosPath[0] && dosPath[1] == ':' && dosPath[2] == '\\' && !dosPath[3];
  size_t hostLength = 0;
  if (!HostPathOfDosPath(dosPath, source, sizeof source, &hostLength) && root)
    HostDriveSource((dosPath[0] & ~0x20) - '@', source, sizeof source);
  Report(name, source, reason);
}

void TakeUnreadablePart(Finding& finding) {
  if (finding.kind == FindingKind::kUnreadablePart)
    NoteUnreadablePart(finding.path, finding.reason);
}

void NoteDriveNotAudited(int drive, const char* reason) {
  char name[4] = {static_cast<char>('@' + drive), ':', '\0'};
  static char source[kNameCapacity];
  HostDriveSource(drive, source, sizeof source);
  Report(name, source, reason);
}

void NoteNothingAudited(const char* why) { Report("no disk was audited", nullptr, why); }

int UnreadablePartCount() { return unreadableParts; }
