#include "control/command_answers.h"

#include <cstdio>
#include <cstring>

#include "platform/command_line.h"
#include "platform/dos.h"
#include "platform/dos_rules.h"
#include "platform/host.h"
#include "state/run_state.h"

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

// A file the command line names is a host path: any bytes, up to the
// host's limit.
void CheckHostPath(const char* option, const char* value) {
  size_t length = std::strlen(value);
  if (length == 0) Refuse(option, "needs a file name");
  if (length >= kPathCapacity) {
    char trouble[64];
    std::snprintf(trouble, sizeof trouble, "takes a path of at most %d bytes", kPathCapacity - 1);
    Refuse(option, trouble);
  }
}

// The output field's form of a host path: itself when the field could hold
// it, else each character it cannot show as '?' (one for each UTF-8
// character) and a path too long shown by its end after "...".
void FieldFormOf(const char* path, char* out, size_t size) {
  char shown[kPathCapacity];
  size_t n = 0;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(path); *p; ++p) {
    if (*p >= 0x80 && *p < 0xC0 && p != reinterpret_cast<const unsigned char*>(path) &&
        p[-1] >= 0x80)
      continue;  // the rest of a UTF-8 character
    shown[n++] = *p >= ' ' && *p <= 'z' ? static_cast<char>(*p) : '?';
  }
  shown[n] = '\0';
  size_t width = size - 1;
  if (n <= width)
    std::snprintf(out, size, "%s", shown);
  else
    std::snprintf(out, size, "...%s", shown + n - (width - 3));
}

void TakeDrive(const char* value, RunOptions* answers) {
  if (std::strcmp(value, "all") == 0 || std::strcmp(value, "ALL") == 0) {
    answers->drive[0] = '\0';
    return;
  }
  if (std::strlen(value) != 1 || value[0] < ' ' || value[0] > 'z')
    Refuse("--drive", "takes one drive letter, or 'all' for every local hard disk");
  answers->drive[0] = DosUpper(value[0]);
  answers->drive[1] = ':';
  answers->drive[2] = '\0';
}

void TakeDisplayMode(const char* value, RunOptions* answers) {
  char mode = std::strlen(value) == 1 ? DosUpper(value[0]) : '\0';
  if (!mode || !std::strchr("APDN", mode)) Refuse("--display", "takes one of A, P, D and N");
  answers->displayMode[0] = mode;
  answers->displayMode[1] = '\0';
}

// The digests and products are columns of the CSV file alone: without one
// they would be asked for and go nowhere.
void TakeCsvExtras(const CommandLine& line, RunRequest* request) {
  if (!line.hash && !line.knownSource) return;
  const char* option = line.knownSource ? "--known" : "--hash";
  if (!line.csvName) Refuse(option, "needs --csv: it adds columns to the CSV file");
  request->csvExtras = line.knownSource ? CsvExtras::kProducts : CsvExtras::kDigests;
  if (!line.knownSource) return;
  CheckHostPath("--known", line.knownSource);
  std::strcpy(request->knownSource, line.knownSource);
  // It would be read while it is written, or emptied first.
  if (HostSameFile(request->knownSource, request->csvName, true))
    Refuse("--known", "names the CSV file being written");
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
    CheckHostPath("--output", line.outputName);
    std::strcpy(request.outputPath, line.outputName);
    FieldFormOf(line.outputName, request.answers.outputName, sizeof request.answers.outputName);
  }
  if (line.overwrite && line.append) Refuse("--append", "and --overwrite exclude each other");
  request.existing = line.overwrite ? ExistingFile::kOverwrite
                     : line.append  ? ExistingFile::kAppend
                                    : ExistingFile::kRefuse;
  if (line.csvName) {
    CheckHostPath("--csv", line.csvName);
    std::strcpy(request.csvName, line.csvName);
    // Two writers of one file would interleave their lines.
    bool given = request.outputPath[0] != '\0';
    if (HostSameFile(request.csvName, given ? request.outputPath : request.answers.outputName,
                     given))
      Refuse("--csv", "names the listing's own file");
  }
  TakeCsvExtras(line, &request);
  // A run without the screen has nobody to type the mandatory field.
  if (line.batch && !line.machineId) Refuse("--batch", "needs --id, the machine identification");
  // Nor anybody to answer A at the drive prompt: diskette images given to a
  // run of the hard disks would be left out without a word.
  char drive = request.answers.drive[0];
  if (line.batch && line.operandCount > 0 && drive != 'A' && drive != 'B')
    Refuse("--batch", "audits diskette images only with --drive A or --drive B");
}
