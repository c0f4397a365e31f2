#include "scan/program_entry.h"

#include <cstdio>
#include <cstring>

#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "scan/file_types.h"
#include "scan/scan_report.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

// Name part, extension, size, date text, time text, attribute letters. Sizes
// are printed in full: host files of 2 GiB and more never show negative.
constexpr char kFixedColumns[] = "%-8s %-3s %8llu  %8s  %6s  %s  ";
constexpr char kLocation[] = "   %s";
constexpr char kLineEnd[] = "\r\n";

}  // namespace

void FormatAttributes(uint8_t attribute) {
  attrText[0] = (attribute & 0x01) ? 'r' : '-';
  attrText[1] = (attribute & 0x02) ? 'h' : '-';
  attrText[2] = (attribute & 0x04) ? 's' : '-';
  attrText[3] = (attribute & 0x20) ? 'a' : '-';
  attrText[4] = '\0';
}

void WriteProgramLine(const char* path, const char* namePart, const char* extension, uint64_t size,
                      uint16_t date, uint16_t time, uint8_t attribute) {
  char dateText[kDateTextSize], timeText[kTimeTextSize];
  FormatDosDate(dateText, date);
  FormatDosTime(timeText, time);
  ++runTotals.files;
  if (const ProgramType* type = ProgramTypeOf(extension)) ++(runTotals.*type->fileCounter);
  MakeRoomForEntryLine();
  FormatAttributes(attribute);
  // Names as a disk stored them: a control byte shows as '?'.
  char shownPath[kPathCapacity], shownName[kNamePartSize], shownExtension[kExtensionSize];
  ListingWrite(kFixedColumns, ShowableText(namePart, shownName, sizeof shownName),
               ShowableText(extension, shownExtension, sizeof shownExtension),
               static_cast<unsigned long long>(size), dateText, timeText, attrText);
  ListingWrite(kLocation, ShowableText(path, shownPath, sizeof shownPath));
  ListingWrite(kLineEnd);
  CountEntryLine();
  if (CsvListingOpen()) WriteCsvRow({path, namePart, extension, size, date, time, attrText, ""});
  ReportProgramFile(path, namePart, extension);
}
