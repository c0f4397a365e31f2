// What the walk and the archive readers find, and the one path it takes:
// each finding is handed to the run's receivers in turn (the listing, the CSV
// companion, the scan display, the report of unreadable parts), which the
// run driver chooses (control/audit_receivers.h). The walk and the readers
// write no line and draw nothing themselves, and a receiver never reads the
// walk's buffers: a finding carries everything its receivers need, valid
// while they take it. A stage that adds to a finding (the digests of a
// program file, for the CSV) is a receiver placed before those that use what
// it adds.
#pragma once
#include <cstddef>
#include <cstdint>

struct ProgramType;   // findings/program_types.h
struct DigestTexts;   // support/content_digest.h
struct KnownProduct;  // platform/known_software.h

enum class FindingKind : uint8_t {
  kDirectory,       // a directory entered and counted: path
  kVolumeLabel,     // the drive's volume label: label
  kProgramFile,     // a program file, counted: entry, program
  kOtherFile,       // any other file, counted: entry (its name only)
  kArchive,         // an archive, counted, before it is opened: archive
  kArchiveMember,   // a member of the archive, counted: entry, archive, program, crc32, storedName
  kUnreadablePart,  // a part that could not be read whole: path, reason
  kFileDone,        // the walk is done with a file: the running counts changed
};

// A file as its directory entry gives it, or a member as its header does.
struct FoundEntry {
  const char* directory = "";  // C:\UTIL\ , drive included; a member's: its archive's
  const char* namePart = "";   // as stored, control bytes and all
  const char* extension = "";
  uint64_t size = 0;
  uint16_t date = 0;            // DosDate
  uint16_t time = 0;            // DosTime
  const char* attributes = "";  // the listing's letters, "-h-a"; "????" for a member
};

// The archive of a kArchive or kArchiveMember finding.
struct FoundArchive {
  const char* directory;
  const char* namePart;
  const char* extension;
  const char* fullName;  // the DOS path it is opened by: directory, name part, '.', extension
};

struct Finding {
  FindingKind kind;
  const char* path =
      "";  // kDirectory: ends in a backslash; kUnreadablePart: a directory or archive
  const char* reason = "";  // kUnreadablePart: why, in the host's words
  const char* label = "";   // kVolumeLabel: 11 characters, control bytes shown as '?'
  FoundEntry entry = {};
  const FoundArchive* archive = nullptr;
  const ProgramType* program = nullptr;  // the entry's program type, or null
  // The CRC-32 of a member's content as its headers store it: ZIP's (ARC and
  // PAK store a CRC-16, which is none).
  bool crc32Stored = false;
  uint32_t crc32 = 0;
  // kArchiveMember: the name as its header stores it, folders and all.
  const char* storedName = "";
  // Attached by a stage: the digests of a program file's content (a
  // member's stored CRC-32 alone) and the known product it is; null until
  // one does.
  const DigestTexts* digests = nullptr;
  const KnownProduct* product = nullptr;
};

// A receiver takes the findings of the kinds it names, in turn; a stage may
// add to them.
struct FindingReceiver {
  uint16_t kinds;  // KindBit of each kind it takes
  void (*take)(Finding& finding);
};
constexpr uint16_t KindBit(FindingKind kind) {
  return static_cast<uint16_t>(1u << static_cast<unsigned>(kind));
}
constexpr uint16_t kEveryFinding = 0xFFFF;

// The receivers of the findings from now on, in order (at most eight for a
// kind; more are left out).
void SetFindingReceivers(const FindingReceiver* receivers, size_t count);
// Hands the finding to every receiver that takes its kind, in order.
void ReportFinding(Finding& finding);

// The findings that carry a path alone.
void ReportDirectoryEntered(const char* path);
void ReportUnreadablePart(const char* dosPath, const char* reason);
// After a find, open or read that failed: the part is reported unreadable
// when the platform says something there could not be read (DosReadFault).
// True when it was.
bool ReportReadFault(const char* dosPath);
void ReportFileDone();
