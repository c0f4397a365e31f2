// The command line on Linux: getopt_long over one table of options, which
// also gives the usage text. Messages name the program "talvikon", the
// command the package installs.
#include "platform/command_line.h"

#include <getopt.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/posix/command_options.h"
#include "platform/posix/imagefs/image_drives.h"
#include "platform/version.h"

namespace {

// Options with a short letter use it as their key; long-only options take
// keys from kLongOnly up.
constexpr int kLongOnly = 256;

struct OptionEntry {
  const char* name;       // the long name, without "--"
  int key;                // the short letter, or kLongOnly + n
  const char* valueName;  // the value's name in the usage text; nullptr: takes none
  const char* meaning;    // the usage text's description
};

enum : int {
  kDrive = kLongOnly,
  kDisplay,
  kExplode,
  kNoExplode,
  kId,
  kOutput,
  kOverwrite,
  kAppend,
  kDrives,
  kBatch,
  kCsv,
  kHash,
  kKnown,
};

constexpr OptionEntry kOptions[] = {
    {"drive", kDrive, "LETTER", "the drive to audit, or 'all' local hard disks"},
    {"display", kDisplay, "A|P|D|N", "what the scan window shows"},
    {"explode", kExplode, nullptr, "list the program members of archives"},
    {"no-explode", kNoExplode, nullptr, "only count the archives"},
    {"id", kId, "TEXT", "the machine identification (1-30 characters)"},
    {"output", kOutput, "FILE", "the listing file (offered: TALVIKON.TK!)"},
    {"overwrite", kOverwrite, nullptr, "replace an existing CSV file, and listing (--batch)"},
    {"append", kAppend, nullptr, "add to an existing CSV file, and listing (--batch)"},
    {"drives", kDrives, "MAP", "the drives, as in TALVIKON_DRIVES (wins over it)"},
    {"batch", kBatch, nullptr, "no screen, no keys: audit with the answers given"},
    {"csv", kCsv, "FILE", "also write the listing's lines as CSV rows to FILE"},
    {"hash", kHash, nullptr, "add each program's CRC-32, MD5, SHA-1, SHA-256 (--csv)"},
    {"known", kKnown, "SOURCE", "add the known product from SOURCE (--csv, --hash)"},
    {"help", 'h', nullptr, "show this help and exit"},
    {"version", 'V', nullptr, "show the version and exit"},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

constexpr char kUsageHead[] =
    "Usage: talvikon [OPTION]... [DISKETTE-IMAGE]...\n"
    "Audit the programs on a PC's disks and write them to a paged listing.\n"
    "A full-screen dialogue asks for the drive, the display mode, whether to\n"
    "explode archives, the machine identification and the listing file; the\n"
    "options below fill in those answers. With --batch the run takes them as\n"
    "given (--id is then required), draws nothing, reads no keys, shows its\n"
    "progress on standard error when that is a terminal and its totals on\n"
    "standard output.\n"
    "Image files after the options are a diskette series: with drive A or B\n"
    "the Nth diskette asked for is the Nth image, and --batch audits them all.\n"
    "\n"
    "Options:\n";
constexpr char kUsageTail[] =
    "\n"
    "Environment:\n"
    "  TALVIKON_DRIVES  the drives of the run instead of the mount table,\n"
    "                   e.g. C=/srv/pc/c;D=/mnt/cd,removable\n"
    "  NO_COLOR         a monochrome screen\n"
    "\n"
    "Exit status: 0 done; 1 the listing could not be written, an existing\n"
    "listing was refused or the terminal cannot be used; 2 a usage error, an\n"
    "option value refused, standard input or output that is not a terminal\n"
    "(without --batch), or a malformed drive map; 128+N ended by signal N.\n"
    "\n"
    "Full documentation: man talvikon\n";

// The problem with one option's value, or nullptr when it is taken. The
// answers are judged later, by the rules of their prompts.
const char* ApplyOption(int key, const char* value, CommandLine* line) {
  switch (key) {
    case kDrive:
      line->drive = value;
      return nullptr;
    case kDisplay:
      line->displayMode = value;
      return nullptr;
    case kExplode:
    case kNoExplode:
      line->explode = key == kExplode ? 'Y' : 'N';
      return nullptr;
    case kId:
      line->machineId = value;
      return nullptr;
    case kOutput:
      line->outputName = value;
      return nullptr;
    case kOverwrite:
      line->overwrite = true;
      return nullptr;
    case kAppend:
      line->append = true;
      return nullptr;
    case kDrives:
      line->drives = value;
      return nullptr;
    case kBatch:
      line->batch = true;
      return nullptr;
    case kCsv:
      line->csvName = value;
      return nullptr;
    case kHash:
      line->hash = true;
      return nullptr;
    case kKnown:
      line->knownSource = value;
      return nullptr;
    case 'h':
      line->help = true;
      return nullptr;
    case 'V':
      line->version = true;
      return nullptr;
  }
  return "is not handled";  // a row of kOptions without its case
}

const OptionEntry* EntryOfKey(int key) {
  for (const OptionEntry& entry : kOptions)
    if (entry.key == key) return &entry;
  return nullptr;
}

// A text from the command line as it may be shown on the terminal.
void CopyShown(const char* text, size_t length, char* out, size_t size) {
  size_t n = 0;
  for (; n < length && text[n] && n + 1 < size; ++n) {
    unsigned char c = static_cast<unsigned char>(text[n]);
    out[n] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  out[n] = '\0';
}

// The option as given: a long option up to its '=', or a short one's letter.
void NameOfGiven(const char* argument, int shortKey, char* out, size_t size) {
  if (argument && std::strncmp(argument, "--", 2) == 0) {
    CopyShown(argument, std::strcspn(argument, "="), out, size);
  } else {
    char letter[3] = {'-', static_cast<char>(shortKey), '\0'};
    CopyShown(letter, 2, out, size);
  }
}

struct OptionTables {
  option longOptions[kOptionCount + 1];
  char shortOptions[2 * kOptionCount + 2];
};

OptionTables MakeTables() {
  OptionTables tables{};
  size_t s = 0;
  tables.shortOptions[s++] = ':';  // a missing value is told apart from an unknown option
  for (int i = 0; i < kOptionCount; ++i) {
    const OptionEntry& entry = kOptions[i];
    int argument = entry.valueName ? required_argument : no_argument;
    tables.longOptions[i] = {entry.name, argument, nullptr, entry.key};
    if (entry.key >= kLongOnly) continue;
    tables.shortOptions[s++] = static_cast<char>(entry.key);
    if (argument == required_argument) tables.shortOptions[s++] = ':';
  }
  return tables;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* line, char* problem, size_t problemSize) {
  *line = CommandLine{};
  OptionTables tables = MakeTables();
  char shown[128];
  optind = 0;  // glibc: start afresh, also after an earlier parse
  opterr = 0;  // the messages are ours
  int key;
  while ((key = getopt_long(argc, argv, tables.shortOptions, tables.longOptions, nullptr)) != -1) {
    const char* given = optind > 0 && optind <= argc ? argv[optind - 1] : nullptr;
    if (key == ':') {
      NameOfGiven(given, optopt, shown, sizeof shown);
      std::snprintf(problem, problemSize, "option '%s' needs a value", shown);
      return false;
    }
    if (key == '?') {
      if (optopt != 0 && EntryOfKey(optopt) && given && std::strncmp(given, "--", 2) == 0) {
        NameOfGiven(given, optopt, shown, sizeof shown);
        std::snprintf(problem, problemSize, "option '%s' takes no value", shown);
      } else if (optopt != 0) {
        NameOfGiven(nullptr, optopt, shown, sizeof shown);
        std::snprintf(problem, problemSize, "unknown option '%s'", shown);
      } else {
        CopyShown(given ? given : "", sizeof shown, shown, sizeof shown);
        std::snprintf(problem, problemSize, "unknown option '%s'", shown);
      }
      return false;
    }
    const char* trouble = ApplyOption(key, optarg, line);
    if (trouble) {
      NameOfGiven(given, key, shown, sizeof shown);
      std::snprintf(problem, problemSize, "option '%s' %s", shown, trouble);
      return false;
    }
  }
  line->operandCount = argc - optind;
  line->operands = argv + optind;
  // Arguments after the options are diskette images, in order; anything
  // that is not a file cannot be one, and a name that is not there says so.
  for (int i = 0; i < line->operandCount; ++i) {
    if (IsImageFileName(line->operands[i])) continue;
    CopyShown(line->operands[i], sizeof shown, shown, sizeof shown);
    struct stat st;
    if (::stat(line->operands[i], &st) != 0)
      std::snprintf(problem, problemSize, "cannot access '%s': %s", shown, std::strerror(errno));
    else
      std::snprintf(problem, problemSize, "unexpected argument '%s'", shown);
    return false;
  }
  return true;
}

const char* UsageText() {
  static char text[4096];
  if (text[0]) return text;
  size_t used = std::snprintf(text, sizeof text, "%s", kUsageHead);
  for (const OptionEntry& entry : kOptions) {
    char left[64];
    int n = entry.key < kLongOnly
                ? std::snprintf(left, sizeof left, "-%c, --%s", entry.key, entry.name)
                : std::snprintf(left, sizeof left, "    --%s", entry.name);
    if (entry.valueName && n > 0 && static_cast<size_t>(n) < sizeof left)
      std::snprintf(left + n, sizeof left - n, "=%s", entry.valueName);
    if (used < sizeof text)
      used += std::snprintf(text + used, sizeof text - used, "  %-22s %s\n", left, entry.meaning);
  }
  if (used < sizeof text) std::snprintf(text + used, sizeof text - used, "%s", kUsageTail);
  return text;
}

void PlatformReadCommandLine(int argc, char** argv) {
  char problem[256];
  if (!ParseCommandLine(argc, argv, &commandLine, problem, sizeof problem)) {
    std::fprintf(stderr, "talvikon: %s\nTry 'talvikon --help' for more information.\n", problem);
    std::exit(2);
  }
  if (!commandLine.help && !commandLine.version) return;
  if (commandLine.help)
    std::fputs(UsageText(), stdout);
  else
    std::printf("talvikon %s\n", kProgramVersion);
  // A help text that could not be written is a failure, not a success.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "talvikon: cannot write to standard output\n");
    std::exit(1);
  }
  std::exit(0);
}
