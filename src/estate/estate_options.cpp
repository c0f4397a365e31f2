/*
 * Turns the argument list into EstateOptions by way of one table of options. ParseEstateOptions
 * splits each argument into a name and a value, finds its entry, and hands the entry's key to
 * Apply, which checks and stores the value. The first problem ends the parse, leaving the options
 * partly filled, so they are of use only after a true result.
 */
#include "estate/estate_options.h"

#include <cstring>

#include "estate/base/audit_time.h"

namespace estate {

namespace {

constexpr long long kMaxRows = 100000000;

enum Key { kDb, kLicences, kOutput, kStaleBefore, kRows, kMachineRows, kHelp, kVersion };

struct OptionEntry {
  const char* name;  // the long name, without "--"
  char letter;       // the short one, or 0
  bool takesValue;
  Key key;
};

// Two spellings may share a key, as licences and licenses do. A new option needs an entry here, a
// case in Apply and a line in kUsage.
constexpr OptionEntry kOptions[] = {
    {"db", 0, true, kDb},
    {"licences", 0, true, kLicences},
    {"licenses", 0, true, kLicences},
    {"output", 'o', true, kOutput},
    {"stale-before", 0, true, kStaleBefore},
    {"rows", 0, true, kRows},
    {"machine-rows", 0, true, kMachineRows},
    {"help", 'h', false, kHelp},
    {"version", 'V', false, kVersion},
};

// The defaults written here are plain text; they have to be changed by hand together with those in
// EstateOptions.
constexpr char kUsage[] =
    "Usage: talvikon-report [OPTION]... [CSV-FILE]...\n"
    "Load the CSV files of talvikon audits (per machine, or joined) into an SQLite\n"
    "inventory and write one self-contained HTML page of the whole estate: the\n"
    "machines and when they were audited, the distinct programs and products and\n"
    "who holds them, bar charts, each machine's files and the licence positions.\n"
    "\n"
    "Options:\n"
    "      --db=FILE            keep the inventory in FILE, adding to what it holds\n"
    "                           (default: a private database in memory)\n"
    "      --licences=FILE      a CSV file of product,seats: the licence positions\n"
    "  -o, --output=FILE        the page to write, replaced if it exists\n"
    "                           (default: report.html, never replaced)\n"
    "      --stale-before=DATE  name the machines whose latest audit is dated\n"
    "                           before DATE (YYYY-MM-DD)\n"
    "      --rows=N             rows of the programs and machines tables (1000)\n"
    "      --machine-rows=N     files shown for each machine (100, fewer for\n"
    "                           more than 200 machines: 20,000 in all)\n"
    "  -h, --help               show this help and exit\n"
    "  -V, --version            show the version and exit\n"
    "\n"
    "An audit (a machine and its audited_at) already loaded is not counted again.\n"
    "A CSV file is needed unless --db names a database that holds audits.\n"
    "\n"
    "Exit status: 0 done; 1 a file could not be read or is malformed (nothing is\n"
    "then loaded), or the page could not be written; 2 a usage error.\n"
    "\n"
    "Full documentation: man talvikon-report\n";

// Takes digits only, so a sign or a space is refused and the -1 that stands for an unset
// machineRows cannot be typed. Nine digits at most keep stoll from overflowing; 999999999 gets
// that far and is then refused by kMaxRows. Zero is accepted.
bool ReadCount(const std::string& text, long long& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != text.npos)
    return false;
  value = std::stoll(text);
  return value >= 0 && value <= kMaxRows;
}

// An option given twice keeps its last value. The returns use the comma operator: the problem is
// set first, then false is the result.
bool Apply(Key key, const std::string& value, EstateOptions& options, std::string& problem) {
  switch (key) {
    case kDb:
      options.db = value;
      break;
    case kLicences:
      options.licences = value;
      break;
    case kOutput:
      options.output = value;
      options.outputNamed = true;
      break;
    case kStaleBefore:
      if (!IsDate(value)) return problem = "--stale-before takes a date, YYYY-MM-DD", false;
      options.staleBefore = value;
      break;
    case kRows:
    case kMachineRows:
      if (!ReadCount(value, key == kRows ? options.rows : options.machineRows))
        return problem = std::string(key == kRows ? "--rows" : "--machine-rows") +
                         " takes a number of rows",
               false;
      break;
    case kHelp:
      options.help = true;
      break;
    case kVersion:
      options.version = true;
      break;
  }
  // Reached by --db= or by an empty argument after the option. An empty db or licences name means
  // not given elsewhere, so letting it through would silently drop the option.
  if ((key == kDb || key == kLicences || key == kOutput) && value.empty())
    return problem = "an option names an empty file name", false;
  return true;
}

const OptionEntry* FindLong(std::string_view name) {
  for (const OptionEntry& entry : kOptions)
    if (name == entry.name) return &entry;
  return nullptr;
}

// Options without a short form have the letter 0, which no argument can match, since the caller
// passes a character that is really there.
const OptionEntry* FindShort(char letter) {
  for (const OptionEntry& entry : kOptions)
    if (entry.letter == letter) return &entry;
  return nullptr;
}

}  // namespace

bool ParseEstateOptions(int argc, char** argv, EstateOptions& options, std::string& problem) {
  bool operandsOnly = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // A lone "-" and an empty argument are taken as file names, as is everything after "--". File
    // names and options may be mixed in any order.
    if (operandsOnly || arg == "-" || arg.empty() || arg[0] != '-') {
      options.csvFiles.push_back(arg);
      continue;
    }
    if (arg == "--") {
      operandsOnly = true;
      continue;
    }
    bool isLong = arg.compare(0, 2, "--") == 0;
    size_t equals = arg.find('=');
    // For --rows=50 the equals sign is at 6, so the name is the 4 characters from 2, "rows", and
    // the value starts at 7, "50". For a short option the value follows the letter directly:
    // -opage.html gives "page.html".
    const OptionEntry* entry =
        isLong
            ? FindLong(std::string_view(arg).substr(2, equals == arg.npos ? arg.npos : equals - 2))
            : FindShort(arg[1]);
    if (!entry) return problem = "unknown option '" + arg + "'", false;
    std::string value;
    bool inline_ = isLong ? equals != arg.npos : arg.size() > 2;
    if (inline_) value = isLong ? arg.substr(equals + 1) : arg.substr(2);
    // Short options cannot be run together: -hV reads as -h with the value "V" and is refused
    // here.
    if (!entry->takesValue && inline_)
      return problem = "option '" + arg + "' takes no value", false;
    if (entry->takesValue && !inline_) {
      if (i + 1 >= argc) return problem = "option '" + arg + "' needs a value", false;
      // The next argument is taken whatever it looks like, even with a leading dash, and the
      // increment keeps the loop from reading it again.
      value = argv[++i];
    }
    if (!Apply(entry->key, value, options, problem)) return false;
  }
  // Help and version need no input, so they pass before the check for files; a mistake elsewhere
  // on the line has already been reported.
  if (options.help || options.version) return true;
  if (options.csvFiles.empty() && options.db.empty())
    return problem = "no CSV file named (and no --db to report from)", false;
  return true;
}

const char* EstateUsage() { return kUsage; }

}  // namespace estate
