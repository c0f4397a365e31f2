// The CSV companion of the listing: one RFC 4180 row per ProgramLine and per
// MemberLine, in listing order, under a header row, in UTF-8 (the cells'
// texts as report/csv_text.h makes them). Written through
// the DOS file services like the listing; a failed write ends the program in
// the fatal error report, as a failed listing line does. Opened and closed by
// the run driver; its rows come from what the walk finds (TakeIntoCsv).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "findings/findings.h"
#include "platform/host.h"
#include "state/run_state.h"

struct DigestTexts;   // support/content_digest.h
struct KnownProduct;  // platform/known_software.h

// The columns, in order: the header row names them and every row fills them
// in this order (WriteCsvRow). Who and when come first, so that the files of
// many machines and runs can be joined as they are; the digests (--hash)
// and the known product (--known) follow the listing's own.
enum class CsvColumn : uint8_t {
  kMachine,    // the machine identification
  kAuditedAt,  // the run's start, ISO 8601 with the zone offset
  kDrive,
  kDirectory,
  kName,
  kExtension,
  kSize,
  kDate,
  kTime,
  kAttributes,
  kArchive,
  kHostPath,
  kCrc32,  // lower-case hex; a member's as its header stores it
  kMd5,
  kSha1,
  kSha256,
  kProduct,
  kVersion,
  kMaker,
  kMatch,  // "sha1", "crc32+size+name" or ""
  kCount,
};
constexpr int kCsvColumnCount = static_cast<int>(CsvColumn::kCount);
constexpr std::string_view kCsvColumnNames[kCsvColumnCount] = {
    "machine", "audited_at", "drive",      "directory", "name",      "extension", "size",
    "date",    "time",       "attributes", "archive",   "host_path", "crc32",     "md5",
    "sha1",    "sha256",     "product",    "version",   "maker",     "match",
};
// How many of them a file has.
constexpr int CsvColumnsOf(CsvExtras extras) {
  return extras == CsvExtras::kProducts  ? kCsvColumnCount
         : extras == CsvExtras::kDigests ? static_cast<int>(CsvColumn::kProduct)
                                         : static_cast<int>(CsvColumn::kCrc32);
}

// The header row of the first columns, made from the names:
// "machine,audited_at,...\r\n".
constexpr size_t CsvHeaderLength(int columns) {
  size_t length = 2;  // CR LF
  for (int i = 0; i < columns; ++i) length += kCsvColumnNames[i].size() + 1;
  return length - 1;  // no comma after the last
}
template <int kColumns>
constexpr std::array<char, CsvHeaderLength(kColumns) + 1> CsvHeaderText() {
  std::array<char, CsvHeaderLength(kColumns) + 1> text{};
  size_t at = 0;
  for (int i = 0; i < kColumns; ++i) {
    if (i > 0) text[at++] = ',';
    for (char c : kCsvColumnNames[i]) text[at++] = c;
  }
  text[at++] = '\r';
  text[at++] = '\n';
  return text;
}
inline constexpr auto kCsvHeaderText = CsvHeaderText<CsvColumnsOf(CsvExtras::kNone)>();
inline constexpr const char* kCsvHeader = kCsvHeaderText.data();
inline constexpr auto kCsvDigestHeaderText = CsvHeaderText<CsvColumnsOf(CsvExtras::kDigests)>();
inline constexpr auto kCsvProductHeaderText = CsvHeaderText<CsvColumnsOf(CsvExtras::kProducts)>();
// The header row of a file with those columns.
std::string_view CsvHeaderOf(CsvExtras extras);

// Opens the CSV file, a host path (the command line's), with "wb" or "ab",
// to be written with the columns extras adds; -1 with errorNumber set when
// it cannot. Nothing is written yet: the run opens every file it writes
// before it writes any of them.
int OpenCsvListing(const char* name, const char* mode, CsvExtras extras = CsvExtras::kNone);
// Whether rows with those columns may be added to the file: it holds
// nothing, or begins with their header row (rows of other columns would
// fall under a header that misnames them).
bool CsvColumnsFit(const char* name, CsvExtras extras);
// Writes the header row, unless the file already held something when it
// was opened to be added to. False with errorNumber set (the file cut back
// as at a failed row) when the write fails.
bool WriteCsvHeader();
bool CsvListingOpen();
// The moment the run started, which every row of the run gives.
void NoteCsvRunStart(const HostMoment& start);

// The CSV's receiver of what the walk finds (findings/findings.h): a row for
// every program file and every program member, written while the companion
// is open, with the digests and the product a stage before it attached. At
// each archive the host path of its members' rows is asked for afresh (the
// same DOS path may name another archive, on the next diskette).
void TakeIntoCsv(Finding& finding);
inline constexpr FindingReceiver kCsvReceiver = {.kinds = KindBit(FindingKind::kProgramFile) |
                                                          KindBit(FindingKind::kArchive) |
                                                          KindBit(FindingKind::kArchiveMember),
                                                 .take = TakeIntoCsv};

// One row, written only when the CSV companion is open. archive is the DOS
// path of the archive for a member, "" for a program file; attributes the
// listing's four letters ("????" for a member). The fields are those of the
// listing line: the texts as the listing shows them (a control byte as
// '?'), the date and time from the DOS words (YYYY-MM-DD, HH:MM:SS).
struct CsvRow {
  const char* directory;  // C:\UTIL\ , drive included
  const char* namePart;
  const char* extension;
  uint64_t size;
  uint16_t date;  // DosDate
  uint16_t time;  // DosTime
  const char* attributes;
  const char* archive;
  const DigestTexts* digests = nullptr;   // null: the digest cells stay empty
  const KnownProduct* product = nullptr;  // null: the product cells stay empty
};
void WriteCsvRow(const CsvRow& row);

// Writes out the rows that wait in its buffer (report/whole_lines.h), as at
// every wait for the operator; a write that fails ends in the fatal error
// report.
void FlushCsvListing();
// Closes it at the end of the run; a close that fails (data not written out)
// ends in the fatal error report.
void CloseCsvListing();
