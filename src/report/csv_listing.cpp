#include "report/csv_listing.h"

#include <cstdio>
#include <cstring>

#include "findings/findings.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/known_software.h"
#include "report/csv_text.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "state/run_state.h"
#include "support/content_digest.h"
#include "support/fatal_error.h"
#include "support/text_convert.h"

namespace {

// A row holds a few DOS paths of kPathCapacity characters, each up to three
// UTF-8 bytes and doubled where quotes are, and a host path whose bytes may
// take four each (\xHH).
constexpr size_t kRowCapacity = 16 * kPathCapacity + 4 * kHostPathCapacity;

char row[kRowCapacity];
char hostPath[kHostPathCapacity];
size_t hostPathLength;  // of hostPath's host bytes; the rest is DOS text

// The host path of the archive whose members are being written, asked for
// at its first member row.
bool archiveHostKnown;
char archiveHost[kHostPathCapacity];
size_t archiveHostLength;

// One cell of a row: its text and what kind of text it is (report/csv_text.h
// says what each kind becomes).
struct RowField {
  const char* text;
  CsvCell kind;
};

void TwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10 % 10);
  at[1] = static_cast<char>('0' + value % 10);
}

// YYYY-MM-DD and HH:MM:SS of the DOS words, as they stand in the entry.
void StampTexts(uint16_t date, uint16_t time, char (&dateText)[11], char (&timeText)[9]) {
  int year = 1980 + (date >> 9);
  TwoDigits(dateText, year / 100);
  TwoDigits(dateText + 2, year % 100);
  dateText[4] = '-';
  TwoDigits(dateText + 5, date >> 5 & 0x0F);
  dateText[7] = '-';
  TwoDigits(dateText + 8, date & 0x1F);
  dateText[10] = '\0';
  TwoDigits(timeText, time >> 11);
  timeText[2] = ':';
  TwoDigits(timeText + 3, time >> 5 & 0x3F);
  timeText[5] = ':';
  TwoDigits(timeText + 6, (time & 0x1F) * 2);
  timeText[8] = '\0';
}

// The host path of the entry's file, or of its archive for a member; ""
// when there is none.
const char* HostPathOfEntry(const CsvRow& entry, size_t* hostLength) {
  if (entry.archive[0]) {
    if (!archiveHostKnown &&
        !HostPathOfDosPath(entry.archive, archiveHost, sizeof archiveHost, &archiveHostLength))
      archiveHostLength = 0;
    archiveHostKnown = true;
    *hostLength = archiveHostLength;
    return archiveHost;
  }
  char dosPath[kPathCapacity + 16];
  size_t length =
      FormFullName(dosPath, sizeof dosPath, entry.directory, entry.namePart, entry.extension);
  if (length >= sizeof dosPath ||
      !HostPathOfDosPath(dosPath, hostPath, sizeof hostPath, &hostPathLength))
    hostPathLength = 0;
  *hostLength = hostPathLength;
  return hostPath;
}

// The digest and product cells: empty where the row has none of them.
void FillExtraCells(const CsvRow& entry, RowField (&fields)[kCsvColumnCount]) {
  auto cell = [&fields](CsvColumn column) -> RowField& { return fields[static_cast<int>(column)]; };
  const DigestTexts* d = entry.digests;
  cell(CsvColumn::kCrc32) = {d ? d->crc32 : "", CsvCell::kProgram};
  cell(CsvColumn::kMd5) = {d ? d->md5 : "", CsvCell::kProgram};
  cell(CsvColumn::kSha1) = {d ? d->sha1 : "", CsvCell::kProgram};
  cell(CsvColumn::kSha256) = {d ? d->sha256 : "", CsvCell::kProgram};
  const KnownProduct* p = entry.product;
  cell(CsvColumn::kProduct) = {p ? p->product : "", CsvCell::kText};
  cell(CsvColumn::kVersion) = {p ? p->version : "", CsvCell::kText};
  cell(CsvColumn::kMaker) = {p ? p->maker : "", CsvCell::kText};
  cell(CsvColumn::kMatch) = {p ? KnownMatchText(p->match) : "", CsvCell::kProgram};
}

}  // namespace

std::string_view CsvHeaderOf(CsvExtras extras) {
  switch (extras) {
    case CsvExtras::kDigests:
      return {kCsvDigestHeaderText.data(), kCsvDigestHeaderText.size() - 1};
    case CsvExtras::kProducts:
      return {kCsvProductHeaderText.data(), kCsvProductHeaderText.size() - 1};
    case CsvExtras::kNone:
      break;
  }
  return {kCsvHeaderText.data(), kCsvHeaderText.size() - 1};
}

bool CsvColumnsFit(const char* name, CsvExtras extras) {
  if (!HostFileHoldsData(name)) return true;
  std::string_view header = CsvHeaderOf(extras);
  char start[kCsvProductHeaderText.size()];
  int file = HostFileOpen(name, "rb");
  if (file < 0) return true;  // the open to write names what is wrong
  size_t got = 0;
  while (got < header.size()) {
    long count = DosReadFile(file, start + got, header.size() - got);
    if (count <= 0) break;
    got += static_cast<size_t>(count);
  }
  DosCloseFile(file);
  return std::string_view(start, got) == header;
}

int OpenCsvListing(const char* name, const char* mode, CsvExtras extras) {
  bool holdsRows = std::strcmp(mode, "ab") == 0 && HostFileHoldsData(name);
  archiveHostKnown = false;
  csvCompanion.extras = extras;
  std::snprintf(csvCompanion.name, sizeof csvCompanion.name, "%s", name);
  csvCompanion.file = HostFileOpen(name, mode);
  if (csvCompanion.file < 0) return -1;
  StartWholeLines(csvCompanion.file, &csvCompanion.written);
  csvCompanion.headerDue = !holdsRows;
  return csvCompanion.file;
}

bool WriteCsvHeader() {
  if (csvCompanion.file < 0 || !csvCompanion.headerDue) return true;
  csvCompanion.headerDue = false;
  // At once: a file that takes no header is named before the run begins.
  std::string_view header = CsvHeaderOf(csvCompanion.extras);
  return WriteWholeLines(csvCompanion.file, &csvCompanion.written, header.data(), header.size()) &&
         FlushWholeLines(csvCompanion.file, &csvCompanion.written);
}

void FlushCsvListing() {
  if (csvCompanion.file >= 0 && !FlushWholeLines(csvCompanion.file, &csvCompanion.written))
    ReportFatalErrorOn(csvCompanion.name);
}

bool CsvListingOpen() { return csvCompanion.file >= 0; }

void TakeIntoCsv(Finding& finding) {
  if (csvCompanion.file < 0) return;
  const FoundEntry& e = finding.entry;
  switch (finding.kind) {
    case FindingKind::kProgramFile:
      WriteCsvRow({e.directory, e.namePart, e.extension, e.size, e.date, e.time, e.attributes, "",
                   finding.digests, finding.product});
      return;
    case FindingKind::kArchive:
      archiveHostKnown = false;
      return;
    case FindingKind::kArchiveMember:
      if (finding.program)
        WriteCsvRow({e.directory, e.namePart, e.extension, e.size, e.date, e.time, e.attributes,
                     finding.archive->fullName, finding.digests, finding.product});
      return;
    default:
      return;
  }
}

void NoteCsvRunStart(const HostMoment& start) {
  int32_t offset = start.utcOffsetSeconds;
  char sign = offset < 0 ? '-' : '+';
  if (offset < 0) offset = -offset;
  // 2026-12-25T02:15:00+01:00
  std::snprintf(csvCompanion.auditedAt, sizeof csvCompanion.auditedAt,
                "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", start.year % 10000, start.month % 100,
                start.day % 100, start.hours % 100, start.minutes % 100, start.seconds % 100, sign,
                static_cast<int>(offset / 3600 % 100), static_cast<int>(offset / 60 % 60));
}

void WriteCsvRow(const CsvRow& entry) {
  if (csvCompanion.file < 0) return;
  char drive[3] = {entry.directory[0], entry.directory[0] ? entry.directory[1] : '\0', '\0'};
  char size[24];
  std::snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(entry.size));
  char dateText[11], timeText[9];
  StampTexts(entry.date, entry.time, dateText, timeText);
  size_t hostLength = 0;
  const char* host = HostPathOfEntry(entry, &hostLength);
  RowField fields[kCsvColumnCount];
  auto cell = [&fields](CsvColumn column) -> RowField& { return fields[static_cast<int>(column)]; };
  cell(CsvColumn::kMachine) = {runOptions.machineId, CsvCell::kDosName};
  cell(CsvColumn::kAuditedAt) = {csvCompanion.auditedAt, CsvCell::kProgram};
  cell(CsvColumn::kDrive) = {drive, CsvCell::kProgram};
  cell(CsvColumn::kDirectory) = {entry.directory, CsvCell::kDosName};
  cell(CsvColumn::kName) = {entry.namePart, CsvCell::kDosName};
  cell(CsvColumn::kExtension) = {entry.extension, CsvCell::kDosName};
  cell(CsvColumn::kSize) = {size, CsvCell::kProgram};
  cell(CsvColumn::kDate) = {dateText, CsvCell::kProgram};
  cell(CsvColumn::kTime) = {timeText, CsvCell::kProgram};
  cell(CsvColumn::kAttributes) = {entry.attributes, CsvCell::kProgram};
  cell(CsvColumn::kArchive) = {entry.archive, CsvCell::kDosName};
  cell(CsvColumn::kHostPath) = {host, CsvCell::kHostPath};
  FillExtraCells(entry, fields);
  CsvRowText text{row, sizeof row};
  for (int i = 0, columns = CsvColumnsOf(csvCompanion.extras); i < columns; ++i)
    AddCsvCell(&text, fields[i].kind, fields[i].text,
               fields[i].kind == CsvCell::kHostPath ? hostLength : 0);
  EndCsvRow(&text);
  if (text.cut) {
    // Not reachable with the capacities above; a cut row would misstate the
    // entry, so the run ends as at a failed write.
    errorNumber = kDosErrGeneralFailure;
    ReportFatalErrorOn(csvCompanion.name);
  }
  if (!WriteWholeLines(csvCompanion.file, &csvCompanion.written, row, text.length))
    ReportFatalErrorOn(csvCompanion.name);
}

void CloseCsvListing() {
  if (csvCompanion.file < 0) return;
  FlushCsvListing();
  StopWholeLines(&csvCompanion.written);
  int closed = DosCloseFile(csvCompanion.file);
  csvCompanion.file = -1;
  if (closed != 0) ReportFatalErrorOn(csvCompanion.name);
}
