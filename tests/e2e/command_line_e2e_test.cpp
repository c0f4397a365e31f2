// Command-line conventions of the built program: --help, --version and
// usage errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "plain_run.h"

namespace {

using e2e::PlainRun;
using e2e::RunWithoutTerminal;

// Second line of every usage error checked here; the table of cases holds only the first line, and
// the two are joined before standard error is compared whole.
const char kTryHelp[] = "Try 'talvikon --help' for more information.\n";

TEST(CommandLineE2e, HelpPrintsTheUsageOnStandardOutputAndExitsZero) {
  for (const char* option : {"--help", "-h"}) {
    PlainRun run = RunWithoutTerminal({option});
    EXPECT_EQ(run.status, 0) << option;
    EXPECT_EQ(run.err, "") << option;
    // Searching backwards from position 0 can match only there, so a result of 0 means the output
    // begins with this line.
    EXPECT_EQ(run.out.rfind("Usage: talvikon [OPTION]... [DISKETTE-IMAGE]...\n", 0), 0u) << option;
    // The newlines at both ends tie the match to one whole line, so a change in its column spacing
    // fails too.
    EXPECT_NE(run.out.find("\n  -V, --version          show the version and exit\n"),
              std::string::npos);
  }
}

TEST(CommandLineE2e, VersionPrintsTheOneVersionString) {
  for (const char* option : {"--version", "-V"}) {
    PlainRun run = RunWithoutTerminal({option});
    EXPECT_EQ(run.status, 0) << option;
    // The literals are joined at compile time, so TALVIKON_VERSION must expand to a string
    // literal.
    EXPECT_EQ(run.out, "talvikon " TALVIKON_VERSION "\n") << option;
    EXPECT_EQ(run.err, "") << option;
  }
}

// A help text that cannot be written is a failure, not a success.
TEST(CommandLineE2e, HelpOrVersionThatCannotBeWrittenEndsWithStatusOne) {
  for (const char* option : {"--help", "--version"}) {
    // On Linux each write to /dev/full fails with ENOSPC, as on a full disk.
    PlainRun run = RunWithoutTerminal({option}, "C=/tmp", "/dev/null", "/dev/full");
    EXPECT_EQ(run.status, 1) << option;
    EXPECT_EQ(run.err, "talvikon: cannot write to standard output\n") << option;
  }
}

TEST(CommandLineE2e, UnknownOptionsAndStrayArgumentsAreNamedWithStatusTwo) {
  // A stray argument beats --help: status 2 and no usage text. "/" exists, so its message differs
  // from that for a missing file.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "talvikon: unknown option '--bogus'\n"},
      {{"-q"}, "talvikon: unknown option '-q'\n"},
      {{"stray"}, "talvikon: cannot access 'stray': No such file or directory\n"},
      {{"--help", "stray"}, "talvikon: cannot access 'stray': No such file or directory\n"},
      {{"/"}, "talvikon: unexpected argument '/'\n"},
  };
  for (const auto& [arguments, message] : cases) {
    PlainRun run = RunWithoutTerminal(arguments);
    EXPECT_EQ(run.status, 2) << message;
    EXPECT_EQ(run.out, "") << message;
    EXPECT_EQ(run.err, message + kTryHelp);
  }
}

}  // namespace
