#include "report/listing_lines.h"

#include <cinttypes>
#include <cstdio>

#include "report/page_layout.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

// Name part, extension, size, date text, time text, attribute letters
// (question marks for a member: archive headers carry no DOS attributes).
// Sizes are printed in full: host files of 2 GiB and more never show
// negative.
constexpr char kFixedColumns[] = "%-8s %-3s %8" PRIu64 "  %8s  %6s  %s  ";
constexpr char kProgramLocation[] = "   %s";
constexpr char kMemberLocation[] = ">  %s%s.%s";
constexpr char kLineEnd[] = "\r\n";

// The columns up to the location, on a new page when the page is full; names
// as a disk stored them, a control byte shown as '?'.
void WriteFixedColumns(const FoundEntry& entry) {
  char dateText[kDateTextSize], timeText[kTimeTextSize];
  FormatDosDate(dateText, entry.date);
  FormatDosTime(timeText, entry.time);
  MakeRoomForEntryLine();
  char shownName[kNamePartSize], shownExtension[kExtensionSize];
  ListingWrite(kFixedColumns, ShowableText(entry.namePart, shownName, sizeof shownName),
               ShowableText(entry.extension, shownExtension, sizeof shownExtension), entry.size,
               dateText, timeText, entry.attributes);
}

}  // namespace

void WriteProgramLine(const FoundEntry& entry) {
  WriteFixedColumns(entry);
  char shownPath[kPathCapacity];
  ListingWrite(kProgramLocation, ShowableText(entry.directory, shownPath, sizeof shownPath));
  ListingWrite(kLineEnd);
  CountEntryLine();
}

void WriteMemberLine(const FoundEntry& member, const FoundArchive& archive) {
  WriteFixedColumns(member);
  char shownPath[kPathCapacity], shownName[kNamePartSize], shownExtension[kExtensionSize];
  ListingWrite(kMemberLocation, ShowableText(archive.directory, shownPath, sizeof shownPath),
               ShowableText(archive.namePart, shownName, sizeof shownName),
               ShowableText(archive.extension, shownExtension, sizeof shownExtension));
  ListingWrite(kLineEnd);
  CountEntryLine();
}

void TakeIntoListing(Finding& finding) {
  switch (finding.kind) {
    case FindingKind::kProgramFile:
      WriteProgramLine(finding.entry);
      return;
    case FindingKind::kArchiveMember:
      if (finding.program) WriteMemberLine(finding.entry, *finding.archive);
      return;
    case FindingKind::kVolumeLabel:
      std::snprintf(volumeLabel, sizeof volumeLabel, "%s", finding.label);
      return;
    default:
      return;
  }
}
