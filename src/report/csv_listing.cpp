#include "report/csv_listing.h"

#include <cstdio>
#include <cstring>

#include "control/run_state.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "support/fatal_error.h"
#include "support/text_convert.h"

namespace {

// A row holds a few paths of kPathCapacity DOS characters, each up to three
// UTF-8 bytes and doubled where quotes are, and a host path.
constexpr size_t kHostPathCapacity = 2 * kPathCapacity;
constexpr size_t kRowCapacity = 16 * kPathCapacity;

char row[kRowCapacity];
char hostText[3 * kPathCapacity + 16];
char hostPath[kHostPathCapacity];

// The host path of the last archive asked for, so its members ask once.
char lastArchive[kPathCapacity + 16];
char lastArchiveHost[kHostPathCapacity];

struct RowBuilder {
  size_t length = 0;
  bool cut = false;
  void Raw(const char* text, size_t n) {
    if (length + n >= sizeof row) {
      cut = true;
      return;
    }
    std::memcpy(row + length, text, n);
    length += n;
  }
  // A field, quoted when it holds a comma, a quote, CR or LF (RFC 4180).
  void Field(const char* text, bool first = false) {
    if (!first) Raw(",", 1);
    if (!std::strpbrk(text, ",\"\r\n")) {
      Raw(text, std::strlen(text));
      return;
    }
    Raw("\"", 1);
    for (const char* p = text; *p; ++p) {
      if (*p == '"') Raw("\"", 1);  // a quote inside is doubled
      Raw(p, 1);
    }
    Raw("\"", 1);
  }
  // A DOS text field, in UTF-8.
  void DosField(const char* text) {
    HostTextOf(text, hostText, sizeof hostText);
    Field(hostText);
  }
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

const char* HostPathOfEntry(const CsvRow& entry) {
  if (entry.archive[0]) {
    if (std::strcmp(entry.archive, lastArchive) != 0) {
      std::snprintf(lastArchive, sizeof lastArchive, "%s", entry.archive);
      HostPathOf(entry.archive, lastArchiveHost, sizeof lastArchiveHost);
    }
    return lastArchiveHost;
  }
  char dosPath[kPathCapacity + 16];
  size_t length =
      FormFullName(dosPath, sizeof dosPath, entry.directory, entry.namePart, entry.extension);
  if (length >= sizeof dosPath || !HostPathOf(dosPath, hostPath, sizeof hostPath))
    hostPath[0] = '\0';
  return hostPath;
}

}  // namespace

int OpenCsvListing(const char* name, const char* mode) {
  bool holdsRows = std::strcmp(mode, "ab") == 0 && ListingExists(name);
  lastArchive[0] = '\0';
  std::snprintf(csvCompanion.name, sizeof csvCompanion.name, "%s", name);
  csvCompanion.file = DosOpenFile(name, mode);
  if (csvCompanion.file < 0) return -1;
  StartWholeLines(csvCompanion.file, &csvCompanion.written);
  csvCompanion.headerDue = !holdsRows;
  return csvCompanion.file;
}

bool WriteCsvHeader() {
  if (csvCompanion.file < 0 || !csvCompanion.headerDue) return true;
  csvCompanion.headerDue = false;
  return WriteWholeLines(csvCompanion.file, &csvCompanion.written, kCsvHeader,
                         sizeof kCsvHeader - 1);
}

bool CsvListingOpen() { return csvCompanion.file >= 0; }

void WriteCsvRow(const CsvRow& entry) {
  if (csvCompanion.file < 0) return;
  char drive[3] = {entry.directory[0], entry.directory[0] ? entry.directory[1] : '\0', '\0'};
  char size[24];
  std::snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(entry.size));
  char dateText[11], timeText[9];
  StampTexts(entry.date, entry.time, dateText, timeText);
  RowBuilder builder;
  builder.Field(drive, true);
  builder.DosField(entry.directory);
  builder.DosField(entry.namePart);
  builder.DosField(entry.extension);
  builder.Field(size);
  builder.Field(dateText);
  builder.Field(timeText);
  builder.Field(entry.attributes);
  builder.DosField(entry.archive);
  builder.Field(HostPathOfEntry(entry));
  builder.Raw("\r\n", 2);
  if (builder.cut) {
    // Not reachable with the capacities above; a cut row would misstate the
    // entry, so the run ends as at a failed write.
    errorNumber = kDosErrGeneralFailure;
    ReportFatalErrorOn(csvCompanion.name);
  }
  if (!WriteWholeLines(csvCompanion.file, &csvCompanion.written, row, builder.length))
    ReportFatalErrorOn(csvCompanion.name);
}

void CloseCsvListing() {
  if (csvCompanion.file < 0) return;
  int closed = DosCloseFile(csvCompanion.file);
  csvCompanion.file = -1;
  if (closed != 0) ReportFatalErrorOn(csvCompanion.name);
}
