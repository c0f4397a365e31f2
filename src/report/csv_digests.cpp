#include "report/csv_digests.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/known_software.h"
#include "support/content_digest.h"
#include "support/text_convert.h"

namespace {

constexpr size_t kReadSize = 64 * 1024;

// Made at the first file: a run without --hash allocates nothing.
struct DigestWork {
  ContentDigest digest;
  char bytes[kReadSize];
  DigestTexts texts;
  KnownProduct product;
  bool lookupFailureSaid = false;
};
std::unique_ptr<DigestWork> work;

DigestWork& Work() {
  if (!work) work = std::make_unique<DigestWork>();
  return *work;
}

// Control characters of a source's message (a file name may hold them)
// would break the line, or reach the terminal.
void SayOneLine(const char* text) {
  static char line[kPathCapacity + 1024];
  std::snprintf(line, sizeof line - 1, "talvikon: %s", text);
  for (char* p = line; *p; ++p)
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) *p = '?';
  std::strcat(line, "\n");
  ErrorStreamReport(line);
}

// Reads the file whole into the digests; false, after reporting it as a
// part that could not be read, when it cannot be (a file gone since the walk
// found it, or no file to read, is no fault and is not reported).
bool DigestFile(DigestWork& w, const char* dosPath, uint64_t size) {
  int file = DosOpenFile(dosPath, "rb");
  if (file < 0) {
    ReportReadFault(dosPath);
    return false;
  }
  StartDigest(w.digest);
  long count = 0;
  // One byte past the size is enough to tell a file that grew.
  while (w.digest.length <= size && (count = DosReadFile(file, w.bytes, sizeof w.bytes)) > 0)
    FeedDigest(w.digest, w.bytes, static_cast<size_t>(count));
  bool failed = count < 0 && ReportReadFault(dosPath);
  DosCloseFile(file);
  if (failed) return false;
  if (count < 0 || w.digest.length != size) {
    char reason[96];
    std::snprintf(reason, sizeof reason, "%llu bytes read where its entry gives %llu",
                  static_cast<unsigned long long>(w.digest.length),
                  static_cast<unsigned long long>(size));
    ReportUnreadablePart(dosPath, count < 0 ? "the file could not be read" : reason);
    return false;
  }
  if (!FinishDigest(w.digest, &w.texts)) {
    ReportUnreadablePart(dosPath, "its digests could not be made");
    return false;
  }
  return true;
}

void LookUp(DigestWork& w, Finding& finding, const char* dosName) {
  KnownFacts facts{dosName, finding.entry.size, w.texts.crc32, w.texts.md5, w.texts.sha1};
  switch (LookUpKnownSoftware(facts, &w.product)) {
    case KnownLookup::kFound:
      finding.product = &w.product;
      return;
    case KnownLookup::kFailed:
      if (!w.lookupFailureSaid) {
        w.lookupFailureSaid = true;
        static char text[kPathCapacity + 512];
        std::snprintf(text, sizeof text, "%s: %s; its rows have no product", runRequest.knownSource,
                      KnownSoftwareError());
        SayOneLine(text);
        ++unreadableParts;
      }
      return;
    case KnownLookup::kUnknown:
      return;
  }
}

void DigestProgramFile(DigestWork& w, Finding& finding) {
  const FoundEntry& e = finding.entry;
  char dosPath[kPathCapacity + 16];
  size_t length = FormFullName(dosPath, sizeof dosPath, e.directory, e.namePart, e.extension);
  if (length >= sizeof dosPath || !DigestFile(w, dosPath, e.size)) return;
  finding.digests = &w.texts;
  if (csvCompanion.extras != CsvExtras::kProducts) return;
  // NAME.EXT, as the sources name files; the path ends with it.
  const char* name = dosPath + std::strlen(e.directory);
  if (!e.extension[0]) dosPath[length - 1] = '\0';  // no dot without an extension
  LookUp(w, finding, name);
}

void DigestMember(DigestWork& w, Finding& finding) {
  w.texts = DigestTexts{};
  if (!finding.crc32Stored) return;
  std::snprintf(w.texts.crc32, sizeof w.texts.crc32, "%08x", finding.crc32);
  finding.digests = &w.texts;
  if (csvCompanion.extras != CsvExtras::kProducts) return;
  const char* name = finding.storedName;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  LookUp(w, finding, name);
}

}  // namespace

void TakeIntoDigests(Finding& finding) {
  if (csvCompanion.file < 0 || csvCompanion.extras == CsvExtras::kNone) return;
  if (finding.kind == FindingKind::kProgramFile)
    DigestProgramFile(Work(), finding);
  else if (finding.kind == FindingKind::kArchiveMember && finding.program)
    DigestMember(Work(), finding);
}

void StartCsvDigests(const RunRequest& request) {
  if (request.csvExtras == CsvExtras::kNone) return;
  if (!UseDigestEngine()) {
    char text[512];
    std::snprintf(text, sizeof text, "--hash: the digests cannot be made: %s", DigestEngineError());
    SayOneLine(text);
    DosExit(1);
  }
  if (!request.knownSource[0]) return;
  // The index of an RDS 2.x folder is kept beside the audit.
  char folder[kPathCapacity];
  std::snprintf(folder, sizeof folder, "%s", request.csvName);
  char* slash = std::strrchr(folder, '/');
  if (!slash)
    std::strcpy(folder, ".");
  else
    slash[slash == folder ? 1 : 0] = '\0';
  char message[1024];
  KnownOpen opened = OpenKnownSoftware(request.knownSource, folder, message, sizeof message);
  if (opened == KnownOpen::kOpened) return;
  SayOneLine(message);
  DosExit(opened == KnownOpen::kNotUsable ? 2 : 1);
}

void EndCsvDigests() { CloseKnownSoftware(); }
