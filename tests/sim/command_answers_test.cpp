// The command line's files are host paths: --output and --csv take any
// bytes up to the host's limit, and the output field offers --output in a
// form it can show, the path itself kept beside it.
#include "control/command_answers.h"

#include <string>

#include "platform/command_line.h"
#include "sim_fixture.h"

namespace {

using CommandAnswers = SimTest;

// The status of TakeCommandLineAnswers: 0 when it returned.
int Take() {
  try {
    TakeCommandLineAnswers();
    return 0;
  } catch (const sim::ProgramExit& exit) {
    return exit.status;
  }
}

TEST_F(CommandAnswers, TheOutputFieldOffersAHostPathInItsOwnForm) {
  const std::string deep = "/var/lib/talvikon/audits/2026/12/25/a-rather-long-folder/web-01.TK!";
  struct Case {
    std::string path;
    std::string offered;
  };
  const Case cases[] = {
      {"LAB3.TK!", "LAB3.TK!"},
      {std::string(58, 'N'), std::string(58, 'N')},
      {std::string(59, 'N'), "..." + std::string(55, 'N')},
      {deep, "..." + deep.substr(deep.size() - 55)},
      {"caf\xc3\xa9.TK!", "caf?.TK!"},                 // one '?' for a UTF-8 character
      {"\xe2\x82\xac\xf0\x9f\x92\xbe.TK!", "??.TK!"},  // three and four bytes
      {"\xe9t\xe9.TK!", "?t?.TK!"},                    // Latin-1 bytes, one each
      {"~/a{b}|c\td.TK!", "?/a?b??c?d.TK!"},           // beyond 'z', and a tab
  };
  for (const Case& c : cases) {
    ResetRunState();
    commandLine.outputName = c.path.c_str();
    ASSERT_EQ(Take(), 0) << c.path;
    EXPECT_EQ(runRequest.outputPath, c.path);
    EXPECT_EQ(runRequest.answers.outputName, c.offered) << c.path;
  }
}

TEST_F(CommandAnswers, HostPathsAreRefusedOnlyEmptyOrLongerThanTheHostTakes) {
  const std::string tail = "\nTry 'talvikon --help' for more information.\n";
  const std::string longest(4095, 'x'), longestCsv(4095, 'y'), tooLong(4096, 'x');
  struct Case {
    const char* output;
    const char* csv;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {longest.c_str(), longestCsv.c_str(), 0, ""},
      {"", nullptr, 2, "talvikon: option '--output' needs a file name" + tail},
      {tooLong.c_str(), nullptr, 2,
       "talvikon: option '--output' takes a path of at most 4095 bytes" + tail},
      {nullptr, "", 2, "talvikon: option '--csv' needs a file name" + tail},
      {nullptr, tooLong.c_str(), 2,
       "talvikon: option '--csv' takes a path of at most 4095 bytes" + tail},
      {nullptr, "a\tb\nc.csv", 0, ""},
  };
  for (const Case& c : cases) {
    ResetRunState();
    sim::pc.errorStream.clear();
    commandLine.outputName = c.output;
    commandLine.csvName = c.csv;
    EXPECT_EQ(Take(), c.status);
    EXPECT_EQ(sim::pc.errorStream, c.message);
    if (c.status == 0 && c.csv) {
      EXPECT_STREQ(runRequest.csvName, c.csv);
    }
  }
}

// The digests and products are columns of the CSV file: asked for without
// one they are refused, and so is a source that is the CSV being written.
TEST_F(CommandAnswers, HashAndKnownNeedACsvFileThatIsNotTheirSource) {
  const std::string tail = "\nTry 'talvikon --help' for more information.\n";
  struct Case {
    bool hash;
    const char* known;
    const char* csv;
    int status;
    CsvExtras extras;
    std::string message;
  };
  const Case cases[] = {
      {false, nullptr, "C:\\A.CSV", 0, CsvExtras::kNone, ""},
      {true, nullptr, "C:\\A.CSV", 0, CsvExtras::kDigests, ""},
      {false, "C:\\M.CSV", "C:\\A.CSV", 0, CsvExtras::kProducts, ""},
      {true, "C:\\M.CSV", "C:\\A.CSV", 0, CsvExtras::kProducts, ""},
      {true, nullptr, nullptr, 2, CsvExtras::kNone,
       "talvikon: option '--hash' needs --csv: it adds columns to the CSV file" + tail},
      {true, "C:\\M.CSV", nullptr, 2, CsvExtras::kNone,
       "talvikon: option '--known' needs --csv: it adds columns to the CSV file" + tail},
      {false, "", "C:\\A.CSV", 2, CsvExtras::kProducts,
       "talvikon: option '--known' needs a file name" + tail},
      {false, "c:\\a.csv", "C:\\A.CSV", 2, CsvExtras::kProducts,
       "talvikon: option '--known' names the CSV file being written" + tail},
  };
  for (const Case& c : cases) {
    ResetRunState();
    sim::pc.errorStream.clear();
    commandLine.hash = c.hash;
    commandLine.knownSource = c.known;
    commandLine.csvName = c.csv;
    EXPECT_EQ(Take(), c.status) << c.message;
    EXPECT_EQ(sim::pc.errorStream, c.message);
    EXPECT_EQ(runRequest.csvExtras, c.extras) << c.message;
    if (c.status == 0) {
      EXPECT_STREQ(runRequest.knownSource, c.known ? c.known : "");
    }
  }
}

}  // namespace
