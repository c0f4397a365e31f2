#include "dialogue/prompts.h"

#include <cstdio>
#include <cstring>

#include "dialogue/screen_entry.h"
#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "state/run_state.h"

namespace {

constexpr char kDisplayPrompt[] = "Display [A]ll, [P]rograms, [D]irectories or [N]one?:";
constexpr char kExplodePrompt[] = "Explode through archives (ZIP,ARC,PAK)? (Y/N):";
constexpr char kMachinePrompt[] = "Machine Identification:";
constexpr char kOutputPrompt[] = "Output file name:";
constexpr char kExists[] = "'%s' already exists. Overwrite, Append, Fail?";
constexpr char kOpenFailed[] = "Unable to open %s (error %d)";

// Asks a one-letter question until the answer is one of the letters in
// accepted; an empty answer becomes empty.
char AskOneLetter(char* field, int row, int column, const char* prompt, const char* accepted,
                  char empty) {
  for (;;) {
    PrintAt(row, 1, prompt);
    FieldEditor(field, row, column, 1, FieldEntry::kOptional);
    for (char* c = field; *c; ++c) *c = DosUpper(*c);
    if (field[0] == '\0') {
      field[0] = empty;
      field[1] = '\0';
    }
    if (std::strchr(accepted, field[0])) return field[0];
  }
}

// Shows a StatusLine text made around a file name. When the text would not
// fit the bar's 78 columns, the name is shown by its end after "...", so the
// question or the error number stays readable.
void StatusAroundName(const char* format, const char* name, int number) {
  constexpr int kBarWidth = 78;
  char text[kLineCapacity];
  int length = std::snprintf(text, sizeof text, format, name, number);
  if (length > kBarWidth) {
    int keep = static_cast<int>(std::strlen(name)) - (length - kBarWidth) - 3;
    char shortName[sizeof runOptions.outputName + 3];
    std::snprintf(shortName, sizeof shortName, "...%s",
                  name + std::strlen(name) - (keep > 0 ? keep : 0));
    std::snprintf(text, sizeof text, format, shortName, number);
  }
  StatusLine(text);
}

// The answer over its field: blank, the text padded to width, blank.
void EchoAnswer(int row, int column, const char* answer, int width) {
  char text[kLineCapacity];
  std::snprintf(text, sizeof text, " %-*s ", width, answer);
  PrintAt(row, column, text);
}

}  // namespace

void AskDisplayMode() {
  std::snprintf(runOptions.displayMode, sizeof runOptions.displayMode, "%s",
                runRequest.answers.displayMode);
  char mode = AskOneLetter(runOptions.displayMode, 5, 55, kDisplayPrompt, "APDN", 'A');
  const char* echo = mode == 'A'   ? " All "
                     : mode == 'P' ? " Programs "
                     : mode == 'D' ? " Directories "
                                   : " None ";
  PrintAt(5, 54, echo);
  StatusLine(" ");
}

void AskExplodeArchives() {
  std::snprintf(runOptions.explodeArchives, sizeof runOptions.explodeArchives, "%s",
                runRequest.answers.explodeArchives);
  char answer = AskOneLetter(runOptions.explodeArchives, 6, 49, kExplodePrompt, "YN", 'Y');
  PrintAt(6, 48, answer == 'N' ? " No " : " Yes ");
}

void AskMachineId() {
  std::snprintf(runOptions.machineId, sizeof runOptions.machineId, "%s",
                runRequest.answers.machineId);
  PrintAt(7, 1, kMachinePrompt);
  FieldEditor(runOptions.machineId, 7, 26, 30, FieldEntry::kMandatory);
  EchoAnswer(7, 25, runOptions.machineId, 30);
  StatusLine(" ");
}

void AskOutputFile(int row) {
  std::snprintf(runOptions.outputName, sizeof runOptions.outputName, "%s",
                runRequest.answers.outputName);
  for (;;) {
    listingReport.file = -1;
    PrintAt(row, 1, kOutputPrompt);
    FieldEditor(runOptions.outputName, row, 20, 58, FieldEntry::kMandatory);
    // The command line's file while its offer stands as it was; a name
    // typed is a DOS name.
    bool given = runRequest.outputPath[0] &&
                 std::strcmp(runOptions.outputName, runRequest.answers.outputName) == 0;
    const char* name = given ? runRequest.outputPath : runOptions.outputName;
    const char* mode = "wb";
    if (ListingExists(name, given)) {
      StatusAroundName(kExists, runOptions.outputName, 0);
      char answer = AskLetter("OAF");
      StatusLine(" ");
      if (answer == 'A') mode = "ab";
      if (answer != 'F') OpenListing(name, given, mode);
    } else {
      OpenListing(name, given, mode);
    }
    if (listingReport.file >= 0) {
      StartWholeLines(listingReport.file, &listingReport.written);
      break;
    }
    StatusAroundName(kOpenFailed, runOptions.outputName, errorNumber);
  }
  EchoAnswer(row, 19, runOptions.outputName, 58);
  StatusLine(" ");
}
