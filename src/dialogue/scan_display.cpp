#include "dialogue/scan_display.h"

#include "dialogue/progress_line.h"
#include "dialogue/screen_entry.h"
#include "scan/scan_report.h"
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

void ShowFullName(const char* path, const char* namePart, const char* extension) {
  FormFullName(fullNameBuffer, sizeof fullNameBuffer, path, namePart, extension);
  WindowLine(fullNameBuffer);
}

}  // namespace

bool WindowShows(ScanShown what, char displayMode) {
  for (int mode = 0; mode < 4; ++mode)
    if (kDisplayModes[mode] == displayMode) return kWindowShows[static_cast<int>(what)][mode];
  return false;
}

void ReportDirectoryEntered(const char* path) {
  if (!OnScreen()) {
    ProgressDirectory(path);
    return;
  }
  if (Shows(ScanShown::kDirectory)) WindowLine(path);
}

void ReportProgramFile(const char* path, const char* namePart, const char* extension) {
  if (Shows(ScanShown::kProgramFile)) ShowFullName(path, namePart, extension);
}

void ReportOtherFile(const char* path, const char* namePart, const char* extension) {
  if (Shows(ScanShown::kOtherFile)) ShowFullName(path, namePart, extension);
}

void ReportArchive(const char* fullName) {
  if (Shows(ScanShown::kArchive)) WindowLine(fullName);
}

void ReportArchiveMember(const char* path, const char* namePart, const char* extension,
                         const char* memberPart, const char* memberExtension, bool program) {
  if (!Shows(ScanShown::kMember) && !(program && Shows(ScanShown::kProgramMember))) return;
  // Cut to lineBuffer; the ScanWindow shows no more than 76 characters anyway.
  FormatText(lineBuffer, sizeof lineBuffer, kArrowText, path, namePart, extension, memberPart,
             memberExtension);
  WindowLine(lineBuffer);
}

void ReportRunningCounts() {
  if (OnScreen())
    ShowRunningCounts();
  else
    ProgressCounts();
}
