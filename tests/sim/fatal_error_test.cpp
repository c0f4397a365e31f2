/*
 * Checks the report that ends the program on a fatal error: its console text, its exit status of
 * 1, and the state of screen and files afterwards. The simulation turns the program's exit into an
 * exception, so a test goes on after the report and can inspect what it left behind.
 */
#include "support/fatal_error.h"

#include <cstdio>

#include "sim_fixture.h"
#include "state/run_state.h"

namespace {

using FatalError = SimTest;

// Returns the whole console, not just this report, so a test that reports twice must clear it in
// between.
std::string ReportFor(int number) {
  errorNumber = number;
  try {
    ReportFatalError();
  } catch (const sim::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  return sim::pc.console;
}

struct Case {
  int number;
  const char* message;
};

// Numbers without a text of their own, negative ones included, are shown as "errnum = " and the
// number.
TEST_F(FatalError, NamesTheErrorNumberClasses) {
  const Case cases[] = {
      {0, "no error"},        {1, "invalid function"},    {2, "no entity"},
      {3, "path not found"},  {4, "too many open files"}, {5, "access error"},
      {6, "bad file handle"}, {7, "memory corrupted"},    {8, "no memory"},
      {9, "errnum = 9"},      {18, "no more files"},      {39, "errnum = 39"},
      {80, "file exists"},    {1000, "too big"},          {1001, "can't execute"},
      {1002, "domain error"}, {1003, "range error"},      {1004, "errnum = 1004"},
      {-4, "errnum = -4"},
  };
  for (const auto& c : cases) {
    sim::pc.console.clear();
    std::string expected =
        "Error detected in program\n\nSystem Error Information:\n   Error no : " +
        std::to_string(c.number) + "\n   Error msg: " + c.message + "\n\nProgram Aborting\n";
    EXPECT_EQ(ReportFor(c.number), expected);
  }
}

// The host's reason comes last, naming the listing; without one (DOS gives
// none) the report ends at "Program Aborting".
TEST_F(FatalError, AHostReasonAddsOneLineNamingTheListing) {
  const char kDosTexts[] =
      "Error detected in program\n\nSystem Error Information:\n   Error no : 39\n"
      "   Error msg: errnum = 39\n\nProgram Aborting\n";
  std::snprintf(listingReport.name, sizeof listingReport.name, "%s", "TALVIKON.TK!");
  sim::pc.hostErrorText = "No space left on device";
  EXPECT_EQ(ReportFor(39),
            std::string(kDosTexts) + "talvikon: TALVIKON.TK!: No space left on device\n");
  sim::pc.console.clear();
  sim::pc.hostErrorText.clear();
  EXPECT_EQ(ReportFor(39), kDosTexts);
}

// Attribute, text, cursor position and hidden cursor are all moved off their defaults first, so
// that each expectation below proves a reset: attribute 70h must return to 7 and the hidden count
// to 0.
TEST_F(FatalError, BlanksAnOpenScreenAndGivesItBack) {
  ScreenOpen();
  ScreenSetAttribute(0x70);
  ScreenMove(5, 5);
  ScreenPut("listing lines");
  ScreenHideCursor();
  ReportFor(39);
  EXPECT_FALSE(ScreenIsOpen());
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' '));
  EXPECT_EQ(sim::Attr(5, 5), 7);
  EXPECT_EQ(textScreen.hiddenCount, 0);
  EXPECT_EQ(textScreen.cursorRow, 0);
  EXPECT_EQ(textScreen.cursorColumn, 0);
}

// ScreenOpen is deliberately not called: the text written here must survive, as the report blanks
// only an open screen.
TEST_F(FatalError, LeavesAClosedScreenUntouched) {
  ScreenMove(3, 4);
  ScreenPut("kept");
  ReportFor(5);
  EXPECT_EQ(sim::Row(3).substr(4, 4), "kept");
}

// OpenListing leaves a file open, and the count must be back to 0 once the report has ended the
// program.
TEST_F(FatalError, ClosesOpenFilesOnTheWayOut) {
  OpenListing();
  ReportFor(39);
  EXPECT_EQ(sim::pc.openFiles, 0);
}

}  // namespace
