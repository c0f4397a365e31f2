#include "report/page_layout.h"

#include <cstdarg>
#include <cstdio>

#include "platform/dos.h"
#include "platform/host.h"
#include "report/csv_listing.h"
#include "report/whole_lines.h"
#include "state/run_state.h"
#include "support/fatal_error.h"
#include "support/text_convert.h"

namespace {

constexpr char kHeadingLine[] = "Program Name     Size    Date     Time   %s";
constexpr char kHeadingTail[] = "Attr     Directory Path(\\Archive)\r\n";
constexpr char kRuleLine[] = "------------  -------  --------  ------  %s";
constexpr char kRuleTail[] = "----     -------------------------->\r\n";
// Page capacity: lineCount after the last entry line that fits, and the last
// lineCount at which a drive summary still goes on the same page.
constexpr int kLastLineOfPage = 60;
constexpr int kLastLineBeforeSummary = 52;

}  // namespace

void ListingWrite(const char* format, ...) {
  // The longest line is a path of kPathCapacity behind the fixed columns.
  char text[kPathCapacity + 256];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (length < 0) length = 0;
  if (static_cast<size_t>(length) >= sizeof text) length = sizeof text - 1;
  ListingWriteText(text, static_cast<size_t>(length));
}

void ListingWriteText(const char* text, size_t length) {
  // Every write is checked, the header's and the summary's too: a listing
  // with a hole in it must not look complete.
  if (!WriteWholeLines(listingReport.file, &listingReport.written, text, length))
    ReportFatalError();
}

void FlushListingAndCsv() {
  if (listingReport.file >= 0 && !FlushWholeLines(listingReport.file, &listingReport.written))
    ReportFatalError();
  FlushCsvListing();
}

bool ListingExists(const char* name, bool hostPath) {
  if (hostPath) return HostFileHoldsData(name);
  FindRecord record;
  bool found = DosFindFirst(name, kAttrHidden | kAttrSystem, &record);
  return found && record.size > 0;
}

bool OpenListing(const char* name, bool hostPath, const char* mode) {
  std::snprintf(listingReport.name, sizeof listingReport.name, "%s", name);
  listingReport.file = hostPath ? HostFileOpen(name, mode) : DosOpenFile(name, mode);
  return listingReport.file >= 0;
}

void CloseListing() {
  FlushListingAndCsv();
  StopWholeLines(&listingReport.written);
  int closed = DosCloseFile(listingReport.file);
  listingReport.file = -1;
  if (closed != 0) ReportFatalError();
}

void StartPage(ColumnHeadings headings) {
  FlushListingAndCsv();  // the page before goes out whole, and its rows
  DosDateParts date = DosGetDate();
  ++listingReport.pageNumber;
  char title[61];
  CopySubstring(title, bannerLines[1], 10, 60);
  ListingWrite(listingReport.pageNumber == 1 ? "%s\r\n" : "\f%s\r\n", bannerLines[0]);
  ListingWrite(" %2.2d/%2.2d/%2.2d %s Page %3d\r\n", date.day, date.month, date.year % 100, title,
               listingReport.pageNumber);
  ListingWrite("%s\r\n", bannerLines[2]);
  ListingWrite("\r\n\t\tAudit of Machine Id: %s\r\n\r\n", runOptions.machineId);
  listingReport.lineCount = 6;
  if (headings == ColumnHeadings::kWith) {
    ListingWrite(kHeadingLine, kHeadingTail);
    ListingWrite(kRuleLine, kRuleTail);
    listingReport.lineCount += 2;
  }
}

void MakeRoomForEntryLine() {
  if (listingReport.lineCount > kLastLineOfPage) StartPage(ColumnHeadings::kWith);
}

void CountEntryLine() { ++listingReport.lineCount; }

void MakeRoomForSummary() {
  if (listingReport.lineCount > kLastLineBeforeSummary) StartPage(ColumnHeadings::kWith);
}
