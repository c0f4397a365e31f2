#include "dialogue/scan_display.h"

#include "dialogue/progress_line.h"
#include "dialogue/screen_entry.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

constexpr char kDisplayModes[] = "APDN";
constexpr char kArrowText[] = "%s%s.%s --> %s.%s";

// What the ScanWindow shows during the walk, by display mode A, P, D, N. The
// listing is the same in every mode.
constexpr bool kWindowShows[][4] = {
    /* directory entered     */ {true, false, true, false},
    /* program file          */ {true, true, false, false},
    /* other file            */ {true, false, false, false},
    /* archive               */ {true, false, false, false},
    /* every archive member  */ {true, false, false, false},
    /* program member, after its line */ {false, true, false, false},
};

bool OnScreen() { return scanDisplay == ScanDisplay::kScreen; }

bool Shows(ScanShown what) { return OnScreen() && WindowShows(what, runOptions.displayMode[0]); }

void ShowFullName(const FoundEntry& entry) {
  char fullName[kPathCapacity + 16];
  FormFullName(fullName, sizeof fullName, entry.directory, entry.namePart, entry.extension);
  WindowLine(fullName);
}

void ShowDirectory(const char* path) {
  if (!OnScreen())
    ProgressDirectory(path);
  else if (Shows(ScanShown::kDirectory))
    WindowLine(path);
}

void ShowMember(const Finding& member) {
  if (!Shows(ScanShown::kMember) && !(member.program && Shows(ScanShown::kProgramMember))) return;
  // Cut to a line; the ScanWindow shows no more than 76 characters anyway.
  char text[kLineCapacity];
  const FoundArchive& archive = *member.archive;
  FormatText(text, sizeof text, kArrowText, archive.directory, archive.namePart, archive.extension,
             member.entry.namePart, member.entry.extension);
  WindowLine(text);
}

void ShowRunningCountsOrProgress() {
  if (OnScreen())
    ShowRunningCounts();
  else
    ProgressCounts();
}

}  // namespace

bool WindowShows(ScanShown what, char displayMode) {
  for (int mode = 0; mode < 4; ++mode)
    if (kDisplayModes[mode] == displayMode) return kWindowShows[static_cast<int>(what)][mode];
  return false;
}

void TakeIntoScanDisplay(Finding& finding) {
  switch (finding.kind) {
    case FindingKind::kDirectory:
      ShowDirectory(finding.path);
      return;
    case FindingKind::kProgramFile:
      if (Shows(ScanShown::kProgramFile)) ShowFullName(finding.entry);
      return;
    case FindingKind::kOtherFile:
      if (Shows(ScanShown::kOtherFile)) ShowFullName(finding.entry);
      return;
    case FindingKind::kArchive:
      if (Shows(ScanShown::kArchive)) WindowLine(finding.archive->fullName);
      return;
    case FindingKind::kArchiveMember:
      ShowMember(finding);
      return;
    case FindingKind::kFileDone:
      ShowRunningCountsOrProgress();
      return;
    default:
      return;
  }
}
