#include "scan/tree_walk.h"

#include <cstdio>
#include <cstring>

#include "archive/archive_readers.h"
#include "control/run_state.h"
#include "dialogue/screen_entry.h"
#include "platform/dos.h"
#include "scan/program_entry.h"
#include "support/text_convert.h"

namespace {

constexpr char kPattern[] = "*.*";
constexpr size_t kPatternLength = sizeof kPattern - 1;
constexpr size_t kEntryNamePartSize = 16;
constexpr const char* kProgramTexts[] = {".COM", ".EXE", ".BAT", ".PIF", ".APP", ".ACC"};

// Whether the name contains text, a dot and three characters: the same as
// strstr, found by looking only behind the name's dots.
bool ContainsDotText(const char* name, const char* text) {
  for (const char* dot = std::strchr(name, '.'); dot; dot = std::strchr(dot + 1, '.'))
    if (std::strncmp(dot, text, 4) == 0) return true;
  return false;
}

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
  // Classified on the whole find name; a DOS name holds one of these texts
  // only when its extension is exactly those three letters.
  const char* name = record.name;
  bool classified = false;
  for (const char* program : kProgramTexts) {
    if (ContainsDotText(name, program)) {
      // Only a program line shows the entry's date and time.
      char dateText[kDateTextSize], timeText[kTimeTextSize];
      FormatDosDate(dateText, record.date);
      FormatDosTime(timeText, record.time);
      WriteProgramLine(dirPath, namePart, extension, record.size, dateText, timeText,
                       record.attribute);
      classified = true;
      break;
    }
  }
  if (ContainsDotText(name, ".ZIP")) {
    ListZipMembers(dirPath, namePart, extension);
    classified = true;
  }
  if (ContainsDotText(name, ".ARC")) {
    ListArcMembers(dirPath, namePart, extension);
    classified = true;
  }
  if (ContainsDotText(name, ".PAK")) {
    ListPakMembers(dirPath, namePart, extension);
    classified = true;
  }
  if (!classified) NoteOtherFile(dirPath, namePart, extension);
  ShowRunningCounts();
}

// Enters one subdirectory of the level: scanPath holds the level's path and
// the pattern; the pattern gives way to the entry's name and a backslash,
// and comes back after the deeper walk. A directory whose path would not fit
// the buffers is not entered.
void Descend(const char* name) {
  size_t length = std::strlen(scanPath) - kPatternLength;
  if (length + std::strlen(name) + 1 + kPatternLength >= sizeof scanPath) return;
  std::snprintf(scanPath + length, sizeof scanPath - length, "%s\\", name);
  WalkDirectory();
  std::memcpy(scanPath + length, kPattern, kPatternLength + 1);
}

}  // namespace

void EnterDirectory(const char* path) {
  ++runTotals.directories;
  if (runOptions.displayMode[0] == 'A' || runOptions.displayMode[0] == 'D') WindowLine(path);
}

void RecordVolumeLabel(const char* namePart, const char* extension) {
  std::snprintf(volumeLabel, sizeof volumeLabel, "%-8.8s%-3.3s", namePart, extension);
}

void NoteOtherFile(const char* path, const char* namePart, const char* extension) {
  ++runTotals.files;
  if (runOptions.displayMode[0] != 'A') return;  // the full name is only for the window
  FormFullName(fullNameBuffer, sizeof fullNameBuffer, path, namePart, extension);
  WindowLine(fullNameBuffer);
}

void WalkDirectory() {
  std::snprintf(dirPath, sizeof dirPath, "%s", scanPath);
  EnterDirectory(dirPath);
  size_t length = std::strlen(scanPath);
  if (length + kPatternLength >= sizeof scanPath) return;
  std::memcpy(scanPath + length, kPattern, kPatternLength + 1);

  FindRecord record;
  for (bool found = DosFindFirst(scanPath, 0xFF, &record); found; found = DosFindNext(&record))
    HandleFile(record);

  bool found = DosFindFirst(scanPath, kAttrDirectory, &record);
  while (found && record.name[0] == '.') found = DosFindNext(&record);
  for (; found; found = DosFindNext(&record)) {
    if (record.attribute != kAttrDirectory || IsDotEntry(record.name)) continue;
    // The level's search is put aside while the deeper levels search.
    FindRecord saved = record;
    Descend(saved.name);
    record = saved;
  }
}
