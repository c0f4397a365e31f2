// The command line: the options are read with getopt_long into the record;
// an unknown option, a value where none is taken and a stray argument are
// refused, each naming what was given.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/posix/command_options.h"

namespace {

// One parse as the checks see it. The problem text is copied out of the local buffer of Parse, so
// it can still be read after that call.
struct Parsed {
  bool good;
  CommandLine line;
  std::string problem;
};

// Builds the argument vector as main receives it: the program name first, then the arguments, then
// a null pointer. The strings die when this returns, so no pointer into them may be followed
// through the returned line; the tests read its flags and its operand count.
Parsed Parse(std::initializer_list<const char*> arguments) {
  std::vector<std::string> texts = {"talvikon"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken once texts has its final size. Growing the vector later could move the
  // strings and leave argv dangling.
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  Parsed parsed{};
  char problem[256] = "";
  // The count includes the program name but not the closing null: {"--", "-h"} gives 3 while argv
  // holds 4 pointers.
  parsed.good = ParseCommandLine(static_cast<int>(texts.size()), argv.data(), &parsed.line, problem,
                                 sizeof problem);
  parsed.problem = problem;
  return parsed;
}

// The initializer_list doesn't own its elements. Their array lives as long as the table
// brace-initialised in the test, so a row must not be copied out of it.
struct GoodLine {
  std::initializer_list<const char*> arguments;
  bool help;
  bool version;
};

// The rows are parsed one after another in one process. As getopt_long keeps its position in
// globals, a parser that did not start afresh on each call would fail from the second row on.
TEST(CommandLine, OptionsSetTheirFields) {
  const GoodLine cases[] = {
      {{}, false, false},
      {{"--help"}, true, false},
      {{"-h"}, true, false},
      {{"--version"}, false, true},
      {{"-V"}, false, true},
      {{"--vers"}, false, true},  // an unambiguous abbreviation, as getopt_long allows
      {{"-hV"}, true, true},
      {{"--"}, false, false},
  };
  for (const GoodLine& c : cases) {
    Parsed parsed = Parse(c.arguments);
    std::string shown;
    for (const char* a : c.arguments) shown += std::string(a) + " ";
    EXPECT_TRUE(parsed.good) << shown << parsed.problem;
    EXPECT_EQ(parsed.line.help, c.help) << shown;
    EXPECT_EQ(parsed.line.version, c.version) << shown;
    // The count excludes the program name and the separator, so the row with a lone "--" also
    // gives 0.
    EXPECT_EQ(parsed.line.operandCount, 0) << shown;
  }
}

struct BadLine {
  std::initializer_list<const char*> arguments;
  const char* problem;
};

// In "-hx" the h is accepted first, so the message names '-x' and not the whole cluster. After
// "--" even "-h" is looked up as a file. The relative names must not exist in the working
// directory.
TEST(CommandLine, UnusableLinesNameWhatWasGiven) {
  const BadLine cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"--bogus=1"}, "unknown option '--bogus=1'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-hx"}, "unknown option '-x'"},
      {{"--help=yes"}, "option '--help' takes no value"},
      {{"stray"}, "cannot access 'stray': No such file or directory"},
      {{"--", "-h"}, "cannot access '-h': No such file or directory"},
      {{"-"}, "cannot access '-': No such file or directory"},
      {{"/dev/null/x.img"}, "cannot access '/dev/null/x.img': Not a directory"},
      {{"/tmp"}, "unexpected argument '/tmp'"},    // there, but no file
      {{"--\033[2J"}, "unknown option '--?[2J'"},  // no escape reaches the terminal
  };
  for (const BadLine& c : cases) {
    Parsed parsed = Parse(c.arguments);
    EXPECT_FALSE(parsed.good) << c.problem;
    EXPECT_EQ(parsed.problem, c.problem);
  }
}

// The whole text as --help prints it, every option on its own line.
TEST(CommandLine, UsageTextListsEveryOptionOnItsOwnLine) {
  // The raw string starts right after its opening parenthesis and ends with a newline, so the
  // comparison covers each space and line break of the help text.
  EXPECT_EQ(UsageText(), std::string(R"(Usage: talvikon [OPTION]... [DISKETTE-IMAGE]...
Audit the programs on a PC's disks and write them to a paged listing.
A full-screen dialogue asks for the drive, the display mode, whether to
explode archives, the machine identification and the listing file; the
options below fill in those answers. With --batch the run takes them as
given (--id is then required), draws nothing, reads no keys, shows its
progress on standard error when that is a terminal and its totals on
standard output.
Image files after the options are a diskette series: with drive A or B
the Nth diskette asked for is the Nth image, and --batch audits them all.

Options:
      --drive=LETTER     the drive to audit, or 'all' local hard disks
      --display=A|P|D|N  what the scan window shows
      --explode          list the program members of archives
      --no-explode       only count the archives
      --id=TEXT          the machine identification (1-30 characters)
      --output=FILE      the listing file (offered: TALVIKON.TK!)
      --overwrite        replace an existing CSV file, and listing (--batch)
      --append           add to an existing CSV file, and listing (--batch)
      --drives=MAP       the drives, as in TALVIKON_DRIVES (wins over it)
      --batch            no screen, no keys: audit with the answers given
      --csv=FILE         also write the listing's lines as CSV rows to FILE
      --hash             add each program's CRC-32, MD5, SHA-1, SHA-256 (--csv)
      --known=SOURCE     add the known product from SOURCE (--csv, --hash)
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Environment:
  TALVIKON_DRIVES  the drives of the run instead of the mount table,
                   e.g. C=/srv/pc/c;D=/mnt/cd,removable
  NO_COLOR         a monochrome screen

Exit status: 0 done; 1 the listing could not be written, an existing
listing was refused or the terminal cannot be used; 2 a usage error, an
option value refused, standard input or output that is not a terminal
(without --batch), or a malformed drive map; 128+N ended by signal N.

Full documentation: man talvikon
)"));
}

}  // namespace

namespace {

// Operands are looked up on disk while parsing, so real files are needed. mkstemp creates them
// empty and writes the chosen name over the X's, which is why the templates are writable arrays.
TEST(CommandLine, FileArgumentsAreTheDisketteImagesAndOtherArgumentsAreRefused) {
  char first[] = "/tmp/talvikon-disk1-XXXXXX", second[] = "/tmp/talvikon-disk2-XXXXXX";
  ASSERT_GE(::mkstemp(first), 0);
  ASSERT_GE(::mkstemp(second), 0);
  // The separator is not counted: three arguments give two operands.
  Parsed parsed = Parse({"--", first, second});
  EXPECT_TRUE(parsed.good) << parsed.problem;
  EXPECT_EQ(parsed.line.operandCount, 2);
  // A good first image doesn't excuse what follows: the second operand is checked too, and the
  // message names that one.
  parsed = Parse({first, "/tmp"});
  EXPECT_FALSE(parsed.good);
  EXPECT_EQ(parsed.problem, "unexpected argument '/tmp'");
  parsed = Parse({first, "no-such-disk.img"});
  EXPECT_EQ(parsed.problem, "cannot access 'no-such-disk.img': No such file or directory");
  ::unlink(first);
  ::unlink(second);
}

}  // namespace
