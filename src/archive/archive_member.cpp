// The entry steps of the three archive readers and the handling of one
// member: classification, counters, MemberLine and ScanWindow lines.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "archive/archive_entry.h"
#include "archive/archive_readers.h"
#include "platform/dos.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "scan/file_types.h"
#include "scan/scan_report.h"
#include "scan/unreadable_parts.h"
#include "support/text_convert.h"

namespace {

// Member name part, extension, size, date text, time text; archive headers
// carry no DOS attributes, hence the question marks.
constexpr char kFixedColumns[] = "%-8s %-3s %8" PRIu64 "  %8s  %6s  ????  ";
constexpr char kLocation[] = ">  %s%s.%s";
constexpr char kLineEnd[] = "\r\n";

bool archiveFaultNamed;  // the archive open now was named as one that could not be read

void WriteMemberLine(const char* path, const char* namePart, const char* extension,
                     const char* memberPart, const char* memberExtension, uint64_t size,
                     uint16_t date, uint16_t time) {
  char dateText[kDateTextSize];
  char timeText[kTimeTextSize];
  FormatDosDate(dateText, date);
  FormatDosTime(timeText, time);
  MakeRoomForEntryLine();
  ListingWrite(kFixedColumns, memberPart, memberExtension, size, dateText, timeText);
  // The archive's own name and directory, as a disk stored them.
  char shownPath[kPathCapacity], shownName[kNamePartSize], shownExtension[kExtensionSize];
  ListingWrite(kLocation, ShowableText(path, shownPath, sizeof shownPath),
               ShowableText(namePart, shownName, sizeof shownName),
               ShowableText(extension, shownExtension, sizeof shownExtension));
  ListingWrite(kLineEnd);
  CountEntryLine();
  if (!CsvListingOpen()) return;
  WriteCsvRow({path, memberPart, memberExtension, size, date, time, "????", fullNameBuffer});
}

}  // namespace

bool OpenArchive(const char* path, const char* namePart, const char* extension,
                 int32_t AuditCounters::*typeCounter) {
  ++runTotals.files;
  ++(runTotals.*typeCounter);
  // The full name stays in fullNameBuffer while the members are read.
  size_t length = FormFullName(fullNameBuffer, sizeof fullNameBuffer, path, namePart, extension);
  ReportArchive(fullNameBuffer);
  if (runOptions.explodeArchives[0] == 'N') return false;
  // A cut full name would name some other file.
  if (length >= sizeof fullNameBuffer) return false;
  archiveFile = DosOpenFile(fullNameBuffer, "rb");
  CsvArchiveOpened();
  if (archiveFile < 0) NoteReadFault(fullNameBuffer);
  archiveFaultNamed = false;
  return archiveFile >= 0;
}

void NoteArchiveReadFault() {
  if (!archiveFaultNamed) archiveFaultNamed = NoteReadFault(fullNameBuffer);
}

void CloseArchive() {
  DosCloseFile(archiveFile);
  archiveFile = -1;
}

bool ReadArchiveBytes(void* data, size_t n) {
  uint8_t* at = static_cast<uint8_t*>(data);
  while (n > 0) {
    long count = DosReadFile(archiveFile, at, n);
    if (count < 0) NoteArchiveReadFault();
    if (count <= 0) return false;
    at += count;
    n -= static_cast<size_t>(count);
  }
  return true;
}

void RecordArchiveMember(const char* path, const char* namePart, const char* extension,
                         const char* storedName, uint64_t size, uint16_t date, uint16_t time) {
  char memberPart[kNamePartSize];
  char memberExtension[kExtensionSize];
  SplitFileName(storedName, memberPart, sizeof memberPart, memberExtension);
  const ProgramType* type = ProgramTypeOf(memberExtension);
  MakeShowable(memberPart);
  MakeShowable(memberExtension);
  if (type) {
    ++(runTotals.*type->memberCounter);
    WriteMemberLine(path, namePart, extension, memberPart, memberExtension, size, date, time);
  } else {
    ++runTotals.archiveOthers;
  }
  ReportArchiveMember(path, namePart, extension, memberPart, memberExtension, type != nullptr);
}
