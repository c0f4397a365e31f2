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

struct Parsed {
  bool good;
  CommandLine line;
  std::string problem;
};

Parsed Parse(std::initializer_list<const char*> arguments) {
  std::vector<std::string> texts = {"talvikon"};
  texts.insert(texts.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  Parsed parsed{};
  char problem[256] = "";
  parsed.good = ParseCommandLine(static_cast<int>(texts.size()), argv.data(), &parsed.line, problem,
                                 sizeof problem);
  parsed.problem = problem;
  return parsed;
}

struct GoodLine {
  std::initializer_list<const char*> arguments;
  bool help;
  bool version;
};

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
    EXPECT_EQ(parsed.line.operandCount, 0) << shown;
  }
}

struct BadLine {
  std::initializer_list<const char*> arguments;
  const char* problem;
};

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

TEST(CommandLine, UsageTextListsEveryOptionOnItsOwnLine) {
  std::string usage = UsageText();
  EXPECT_EQ(usage.rfind("Usage: talvikon [OPTION]... [DISKETTE-IMAGE]...\n", 0), 0u);
  EXPECT_NE(usage.find("\n  -h, --help             show this help and exit\n"), std::string::npos);
  EXPECT_NE(usage.find("\n  -V, --version          show the version and exit\n"),
            std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace

namespace {

TEST(CommandLine, FileArgumentsAreTheDisketteImagesAndOtherArgumentsAreRefused) {
  char first[] = "/tmp/talvikon-disk1-XXXXXX", second[] = "/tmp/talvikon-disk2-XXXXXX";
  ASSERT_GE(::mkstemp(first), 0);
  ASSERT_GE(::mkstemp(second), 0);
  Parsed parsed = Parse({"--", first, second});
  EXPECT_TRUE(parsed.good) << parsed.problem;
  EXPECT_EQ(parsed.line.operandCount, 2);
  parsed = Parse({first, "/tmp"});
  EXPECT_FALSE(parsed.good);
  EXPECT_EQ(parsed.problem, "unexpected argument '/tmp'");
  parsed = Parse({first, "no-such-disk.img"});
  EXPECT_EQ(parsed.problem, "cannot access 'no-such-disk.img': No such file or directory");
  ::unlink(first);
  ::unlink(second);
}

}  // namespace
