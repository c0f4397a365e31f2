// The entry steps of the archive readers and the handling of one member:
// classification, counters and the finding its receivers take.
#include "archive/archive_entry.h"
#include "archive/archive_readers.h"
#include "findings/findings.h"
#include "findings/program_types.h"
#include "platform/dos.h"
#include "support/text_convert.h"

namespace {

// Archive headers carry no DOS attributes.
constexpr char kMemberAttributes[] = "????";

// Counts the archive, reports it and, when the run explodes archives, opens
// it (unless its full name had to be cut, and would name some other file);
// true when its headers are to be walked.
bool OpenArchive(ArchiveBeingRead& archive, bool wholeName) {
  ++runTotals.files;
  ++(runTotals.*archive.format->counter);
  Finding finding{.kind = FindingKind::kArchive, .archive = &archive.found};
  ReportFinding(finding);
  if (runOptions.explodeArchives[0] == 'N') return false;
  if (!wholeName) return false;
  archive.file = DosOpenFile(archive.fullName, "rb");
  if (archive.file < 0) ReportReadFault(archive.fullName);
  return archive.file >= 0;
}

}  // namespace

void ListArchiveMembers(const ArchiveFormat& format, const char* path, const char* namePart,
                        const char* extension) {
  ArchiveBeingRead archive{};
  archive.format = &format;
  archive.file = -1;
  size_t length =
      FormFullName(archive.fullName, sizeof archive.fullName, path, namePart, extension);
  archive.found = {path, namePart, extension, archive.fullName};
  if (!OpenArchive(archive, length < sizeof archive.fullName)) return;
  format.listMembers(archive);
  DosCloseFile(archive.file);
}

void NoteArchiveReadFault(ArchiveBeingRead& archive) {
  if (!archive.faultNamed) archive.faultNamed = ReportReadFault(archive.fullName);
}

bool ReadArchiveBytes(ArchiveBeingRead& archive, void* data, size_t n) {
  bool failed = false;
  size_t got = DosReadFull(archive.file, data, n, &failed);
  if (failed) NoteArchiveReadFault(archive);
  return got == n;
}

void RecordArchiveMember(ArchiveBeingRead& archive, const MemberHeader& member) {
  char memberPart[kNamePartSize];
  char memberExtension[kExtensionSize];
  SplitFileName(member.storedName, memberPart, sizeof memberPart, memberExtension);
  const ProgramType* type = ProgramTypeOf(memberExtension);
  MakeShowable(memberPart);
  MakeShowable(memberExtension);
  if (type)
    ++(runTotals.*type->memberCounter);
  else
    ++runTotals.archiveOthers;
  Finding finding{.kind = FindingKind::kArchiveMember,
                  .entry = {archive.found.directory, memberPart, memberExtension, member.size,
                            member.date, member.time, kMemberAttributes},
                  .archive = &archive.found,
                  .program = type,
                  .crc32Stored = member.crc32Stored,
                  .crc32 = member.crc32,
                  .storedName = member.storedName};
  ReportFinding(finding);
}
