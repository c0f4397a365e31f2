#include "scan/tree_walk.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_readers.h"
#include "findings/findings.h"
#include "platform/dos.h"
#include "scan/file_types.h"
#include "scan/program_entry.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

constexpr char kPattern[] = "*.*";
constexpr size_t kPatternLength = sizeof kPattern - 1;
constexpr size_t kEntryNamePartSize = 16;
constexpr size_t kRootLength = 3;  // "C:\\"
constexpr char kNoDisk[] = "no disk in the drive";

bool IsDotEntry(const char* name) {
  return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

void HandleFile(const FindRecord& record) {
  if (record.attribute & kAttrDirectory) return;  // the directory pass takes these
  char namePart[kEntryNamePartSize], extension[kExtensionSize];
  SplitFileName(record.name, namePart, sizeof namePart, extension);
  if (record.attribute & kAttrLabel) {
    RecordVolumeLabel(namePart, extension);
    return;
  }
  // Classified once, on the whole find name: every class found has its
  // handler, and a file of no class is an other file.
  uint8_t classes = ClassifyFindName(record.name);
  if (classes & kClassProgram)
    RecordProgramFile(dirPath, namePart, extension, record.size, record.date, record.time,
                      record.attribute);
  for (int i = 0; i < kArchiveFormatCount; ++i)
    if (classes & ArchiveClass(i))
      ListArchiveMembers(kArchiveFormats[i], dirPath, namePart, extension);
  if (classes == 0) NoteOtherFile(dirPath, namePart, extension);
  ReportFileDone();
}

// A subdirectory whose path would not fit the walk's buffers is named, not
// entered.
void NoteTooDeep(size_t length, const char* name) {
  char path[kPathCapacity + kEntryNamePartSize];
  std::snprintf(path, sizeof path, "%.*s%s\\", static_cast<int>(length), scanPath, name);
  char reason[80];
  std::snprintf(reason, sizeof reason, "path too long to walk (over %zu characters)",
                sizeof scanPath - kPatternLength - 1);
  ReportUnreadablePart(path, reason);
}

// Enters one subdirectory of the level: scanPath holds the level's path and
// the pattern; the pattern gives way to the entry's name and a backslash,
// and comes back after the deeper walk.
void Descend(const char* name) {
  size_t length = std::strlen(scanPath) - kPatternLength;
  if (length + std::strlen(name) + 1 + kPatternLength >= sizeof scanPath) {
    NoteTooDeep(length, name);
    return;
  }
  std::snprintf(scanPath + length, sizeof scanPath - length, "%s\\", name);
  WalkDirectory();
  std::memcpy(scanPath + length, kPattern, kPatternLength + 1);
}

// The level's directory pass ended on a fault that its file pass did not
// meet: the level is named by its path, scanPath before the pattern.
void NoteDirectoryPassFault(size_t length) {
  scanPath[length] = '\0';
  ReportReadFault(scanPath);
  std::memcpy(scanPath + length, kPattern, kPatternLength + 1);
}

}  // namespace

void EnterDirectory(const char* path) {
  ++runTotals.directories;
  ReportDirectoryEntered(path);
}

void RecordVolumeLabel(const char* namePart, const char* extension) {
  char label[sizeof volumeLabel];
  std::snprintf(label, sizeof label, "%-8.8s%-3.3s", namePart, extension);
  MakeShowable(label);  // it stands in the drive summary's line
  Finding finding{.kind = FindingKind::kVolumeLabel, .label = label};
  ReportFinding(finding);
}

void NoteOtherFile(const char* path, const char* namePart, const char* extension) {
  ++runTotals.files;
  Finding finding{.kind = FindingKind::kOtherFile, .entry = {path, namePart, extension}};
  ReportFinding(finding);
}

void WalkDirectory() {
  std::snprintf(dirPath, sizeof dirPath, "%s", scanPath);
  EnterDirectory(dirPath);
  size_t length = std::strlen(scanPath);
  if (length + kPatternLength >= sizeof scanPath) return;
  std::memcpy(scanPath + length, kPattern, kPatternLength + 1);

  // A search that ends on a fault names the level once; a drive whose root
  // cannot be searched at all holds no disk.
  FindRecord record;
  bool found = DosFindFirst(scanPath, 0xFF, &record);
  bool named =
      !found && length == kRootLength && errorNumber != kDosErrNoMoreFiles && !DosReadFault();
  if (named) ReportUnreadablePart(dirPath, kNoDisk);
  for (; found; found = DosFindNext(&record)) HandleFile(record);
  named = ReportReadFault(dirPath) || named;

  found = DosFindFirst(scanPath, kAttrDirectory, &record);
  while (found && record.name[0] == '.') found = DosFindNext(&record);
  for (; found; found = DosFindNext(&record)) {
    // DOS enters a directory with the read-only or archive bit too (Windows
    // marks customised folders read-only); hidden and system ones are not.
    if ((record.attribute & ~(kAttrReadOnly | kAttrArchive)) != kAttrDirectory ||
        IsDotEntry(record.name))
      continue;
    // The level's search is put aside while the deeper levels search.
    FindRecord saved = record;
    Descend(saved.name);
    record = saved;
  }
  if (!named) NoteDirectoryPassFault(length);
}
