#include "control/command_answers.h"

#include <cstdio>
#include <cstring>

#include "control/run_state.h"
#include "platform/command_line.h"
#include "platform/dos.h"
#include "platform/host.h"

namespace {

constexpr char kFieldCharacters[] = "characters from blank to 'z'";

[[noreturn]] void Refuse(const char* option, const char* trouble) {
  char line[256];
  std::snprintf(line, sizeof line,
                "talvikon: option '%s' %s\nTry 'talvikon --help' for more information.\n", option,
                trouble);
  ErrorStreamWrite(line);
  DosExit(2);
}

// The field editor takes characters from blank to 'z' and no more than its
// width; an empty mandatory field is refused.
void CheckFieldText(const char* option, const char* value, size_t width) {
  char trouble[128];
  size_t length = std::strlen(value);
  if (length == 0 || length > width) {
    std::snprintf(trouble, sizeof trouble, "takes 1 to %zu %s", width, kFieldCharacters);
    Refuse(option, trouble);
  }
  for (const char* p = value; *p; ++p) {
    if (*p < ' ' || *p > 'z') {
      std::snprintf(trouble, sizeof trouble, "takes only %s", kFieldCharacters);
      Refuse(option, trouble);
    }
  }
}

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

void TakeDrive(const char* value, RunOptions* answers) {
  if (std::strcmp(value, "all") == 0 || std::strcmp(value, "ALL") == 0) {
    answers->drive[0] = '\0';
    return;
  }
  if (std::strlen(value) != 1 || value[0] < ' ' || value[0] > 'z')
    Refuse("--drive", "takes one drive letter, or 'all' for every local hard disk");
  answers->drive[0] = UpperCase(value[0]);
  answers->drive[1] = ':';
  answers->drive[2] = '\0';
}

void TakeDisplayMode(const char* value, RunOptions* answers) {
  char mode = std::strlen(value) == 1 ? UpperCase(value[0]) : '\0';
  if (!mode || !std::strchr("APDN", mode)) Refuse("--display", "takes one of A, P, D and N");
  answers->displayMode[0] = mode;
  answers->displayMode[1] = '\0';
}

}  // namespace

void TakeCommandLineAnswers() {
  const CommandLine& line = commandLine;
  RunRequest& request = runRequest;
  if (line.drive) TakeDrive(line.drive, &request.answers);
  if (line.displayMode) TakeDisplayMode(line.displayMode, &request.answers);
  if (line.explode) {
    request.answers.explodeArchives[0] = line.explode;
    request.answers.explodeArchives[1] = '\0';
  }
  if (line.machineId) {
    CheckFieldText("--id", line.machineId, sizeof request.answers.machineId - 1);
    std::strcpy(request.answers.machineId, line.machineId);
  }
  if (line.outputName) {
    CheckFieldText("--output", line.outputName, sizeof request.answers.outputName - 1);
    std::strcpy(request.answers.outputName, line.outputName);
  }
  if (line.overwrite && line.append) Refuse("--append", "and --overwrite exclude each other");
  request.existing = line.overwrite ? ExistingFile::kOverwrite
                     : line.append  ? ExistingFile::kAppend
                                    : ExistingFile::kRefuse;
  if (line.csvName) {
    size_t length = std::strlen(line.csvName);
    if (length == 0 || length >= sizeof request.csvName) Refuse("--csv", "needs a file name");
    for (const char* p = line.csvName; *p; ++p)
      if (static_cast<unsigned char>(*p) < ' ' || *p == 0x7F)
        Refuse("--csv", "takes no control characters");
    std::strcpy(request.csvName, line.csvName);
    // Two writers of one file would interleave their lines.
    if (HostSameFile(request.csvName, request.answers.outputName))
      Refuse("--csv", "names the listing's own file");
  }
  // A run without the screen has nobody to type the mandatory field.
  if (line.batch && !line.machineId) Refuse("--batch", "needs --id, the machine identification");
  // Nor anybody to answer A at the drive prompt: diskette images given to a
  // run of the hard disks would be left out without a word.
  char drive = request.answers.drive[0];
  if (line.batch && line.operandCount > 0 && drive != 'A' && drive != 'B')
    Refuse("--batch", "audits diskette images only with --drive A or --drive B");
}
