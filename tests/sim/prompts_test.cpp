/*
 * Runs the operator's questions on a simulated PC: a test queues keys, calls one Ask function,
 * then compares the run options or the listing state and the screen rows with what is expected.
 * The keys must be queued before the call, since the question reads them from the simulator. When
 * they run out, sim::OutOfKeys is thrown, and several tests use that to stop a question that is
 * still open and look at the screen as it stands. The options, the listing and the screen are
 * globals, so a loop that needs a fresh machine resets them itself.
 */
#include "dialogue/prompts.h"

#include "dialogue/screen_entry.h"
#include "sim_fixture.h"

namespace {

class Prompts : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenOpen();
  }
  // The text may have at most 80 characters: 80 - size is unsigned and would wrap to a huge count
  // for a longer one.
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }
  void Answer(const std::string& keys) {
    sim::Type(keys);
    sim::PressEnter();
  }
};

TEST_F(Prompts, DisplayModeAnswersAndEchoes) {
  // Enter alone takes the offered P, while Esc empties the field and an empty answer means All.
  // The field holds one character, so a backspace must make room before d or n, which are stored
  // in upper case.
  const std::tuple<std::string, char, std::string> cases[] = {
      {"", 'P', " Programs "},
      {"\x1b", 'A', " All "},
      {"\bd", 'D', " Directories "},
      {"\bn", 'N', " None "},
  };
  const std::string prompt = " Display [A]ll, [P]rograms, [D]irectories or [N]one?:";
  for (const auto& [keys, mode, echo] : cases) {
    // Without this, the end of a longer echo such as Directories could still stand behind a
    // shorter one such as None.
    PrintAt(5, 0, std::string(80, ' ').c_str());
    Answer(keys);
    AskDisplayMode();
    EXPECT_EQ(runOptions.displayMode[0], mode);
    // The prompt fills columns 0 to 52, so the echo starts in column 54, its leading blank
    // replacing the field's opening bracket.
    EXPECT_EQ(sim::Row(5), Padded(prompt + " " + echo));
  }
}

TEST_F(Prompts, DisplayModeRefusalReopensTheFieldWithTheRefusedLetter) {
  // The x is none of the four letters, so the question opens again and stops there for want of
  // keys. The refused letter is offered in upper case between the brackets in columns 54 and 56.
  Answer("\bx");
  EXPECT_THROW(AskDisplayMode(), sim::OutOfKeys);
  EXPECT_EQ(sim::Row(5).substr(54, 3), "[X]");
}

TEST_F(Prompts, ExplodeArchivesAcceptsYesAndNo) {
  // An emptied field counts as Yes.
  Answer("\b");
  AskExplodeArchives();
  EXPECT_STREQ(runOptions.explodeArchives, "Y");
  EXPECT_EQ(sim::Row(6), Padded(" Explode through archives (ZIP,ARC,PAK)? (Y/N):  Yes "));
  // The q is refused and the same call asks again, so the n comes with its own backspace.
  Answer("\bq");
  Answer("\bn");
  AskExplodeArchives();
  EXPECT_STREQ(runOptions.explodeArchives, "N");
  EXPECT_EQ(sim::Row(6), Padded(" Explode through archives (ZIP,ARC,PAK)? (Y/N):  No  "));
}

TEST_F(Prompts, MachineIdIsMandatoryAndKeptAsTyped) {
  // This Enter meets an empty field and is refused; the same call then goes on to read the real
  // answer.
  sim::PressEnter();
  Answer("Lab PC 3");
  AskMachineId();
  EXPECT_STREQ(runOptions.machineId, "Lab PC 3");
  EXPECT_EQ(sim::Row(7), Padded(" Machine Identification:  Lab PC 3" + std::string(23, ' ')));
}

class OutputFile : public Prompts {
 protected:
  // Drives are indexed from 0 for A:, so index 2 is C:, where a name without a path ends up in
  // these tests.
  sim::Node& Root() { return sim::pc.drives[2].root; }
  std::string Status() { return sim::Row(24); }
};

TEST_F(OutputFile, OpensANewListingAndEchoesItsName) {
  Answer("");
  AskOutputFile(8);
  EXPECT_GE(listingReport.file, 0);
  ASSERT_NE(sim::FindPath("C:\\TALVIKON.TK!"), nullptr);
  EXPECT_EQ(sim::Row(8), Padded(" Output file name:  TALVIKON.TK!" + std::string(47, ' ')));
}

TEST_F(OutputFile, AnEmptyFileIsOverwrittenWithoutAQuestion) {
  Root().AddFile("TALVIKON.TK!", "");
  // No key is queued for an overwrite question; if it were asked, OutOfKeys would fail the test.
  Answer("");
  AskOutputFile(8);
  EXPECT_GE(listingReport.file, 0);
  EXPECT_EQ(sim::pc.opened.back(), "TALVIKON.TK!");
}

TEST_F(OutputFile, AnExistingListingIsOverwrittenAppendedOrKept) {
  const std::string question = " 'TALVIKON.TK!' already exists. Overwrite, Append, Fail?";
  for (char answer : {'o', 'a'}) {
    ResetPcAndRun();
    sim::StandardDrives();
    ScreenOpen();
    // The hidden attribute must not keep the file from being noticed as existing.
    Root().AddFile("TALVIKON.TK!", "old", kAttrHidden | kAttrArchive);
    Answer("");
    // The x is no valid answer and is passed over; the letter after it decides.
    sim::Type(std::string("x") + answer);
    AskOutputFile(8);
    // Writing through the returned handle shows where it stands: after o the file reads "new",
    // after a the bytes follow the old ones and give "oldnew".
    DosWriteFile(listingReport.file, "new", 3);
    EXPECT_EQ(sim::ReadFile("C:\\TALVIKON.TK!"), answer == 'o' ? "new" : "oldnew");
    EXPECT_EQ(Status(), std::string(80, ' '));
  }
}

// Choosing Fail is reported like a failed open, but with error 0. The old file keeps its text, no
// handle is left open, and the name is offered again from column 20, behind its bracket.
TEST_F(OutputFile, FailAsksForTheNameAgainWithErrorZero) {
  Root().AddFile("TALVIKON.TK!", "old");
  Answer("");
  sim::Type("f");
  EXPECT_THROW(AskOutputFile(8), sim::OutOfKeys);
  EXPECT_EQ(Status(), Padded(" Unable to open TALVIKON.TK! (error 0)"));
  EXPECT_EQ(sim::ReadFile("C:\\TALVIKON.TK!"), "old");
  EXPECT_EQ(listingReport.file, -1);
  EXPECT_EQ(sim::Row(8).substr(19, 14), "[TALVIKON.TK!_");
}

TEST_F(OutputFile, TheQuestionShowsTheNameInQuotes) {
  Root().AddFile("TALVIKON.TK!", "old");
  Answer("");
  // With no key for the question, the call stops while the question still stands on the status
  // line.
  EXPECT_THROW(AskOutputFile(8), sim::OutOfKeys);
  EXPECT_EQ(Status(), Padded(" 'TALVIKON.TK!' already exists. Overwrite, Append, Fail?"));
}

TEST_F(OutputFile, AMissingDirectoryGivesErrorThreeAndTheNameIsOfferedAgain) {
  // Esc removes the offered default name so that the typed path stands alone.
  sim::PressEsc();
  Answer("C:\\NODIR\\OUT.TK!");
  EXPECT_THROW(AskOutputFile(8), sim::OutOfKeys);
  EXPECT_EQ(Status(), Padded(" Unable to open C:\\NODIR\\OUT.TK! (error 3)"));
  EXPECT_EQ(sim::Row(8).substr(19, 18), "[C:\\NODIR\\OUT.TK!_");
}

TEST_F(OutputFile, LongNamesFitTheFieldAndTheStatusLine) {
  // Three characters of path and 55 of name fill the 58 places of the field exactly.
  std::string name = "C:\\" + std::string(55, 'N');
  Root().AddFile(std::string(55, 'N'), "old");
  sim::PressEsc();
  Answer(name + "TOO");  // three more than the field holds: refused with bells
  sim::Type("f");
  EXPECT_THROW(AskOutputFile(8), sim::OutOfKeys);
  EXPECT_EQ(sim::pc.bells, 3);
  std::string status = Status();
  EXPECT_EQ(status.size(), 80u);
  // The message's first 16 columns are fixed text; the name then loses its beginning to three
  // dots, so that the error number still fits on the line.
  EXPECT_EQ(status.substr(0, 20), " Unable to open ...N");
  EXPECT_EQ(status.substr(status.find(" (error")),
            " (error 0)" + std::string(80 - 10 - status.find(" (error"), ' '));
  EXPECT_EQ(sim::Row(23), std::string(80, ' '));
}

// The command line's --output: the field offers it as the command line
// answers gave it; Enter on the offer opens that host path (existing file
// question included), a name typed in its place is a DOS name.
TEST_F(OutputFile, TheCommandLinesPathIsOpenedAsAHostPathWhileItsOfferStands) {
  struct Case {
    std::string keys;    // typed before Enter
    bool hostPath;       // the command line's path was opened
    std::string opened;  // the name the listing was opened by
  };
  // Three backspaces take TK! off the offer and XYZ replaces it, which makes the answer a typed
  // DOS name.
  const Case cases[] = {
      {"", true, "C:\\AUDITS\\WEB01.TK!"},
      {"\b\b\bXYZ", false, "C:\\AUDITS\\WEB01.XYZ"},
  };
  for (const Case& c : cases) {
    ResetPcAndRun();
    sim::StandardDrives();
    ScreenOpen();
    Root().AddDirectory("AUDITS").AddFile("WEB01.TK!", "old");
    std::snprintf(runRequest.outputPath, sizeof runRequest.outputPath, "C:\\AUDITS\\WEB01.TK!");
    std::snprintf(runRequest.answers.outputName, sizeof runRequest.answers.outputName,
                  "C:\\AUDITS\\WEB01.TK!");
    Answer(c.keys);
    sim::Type("a");  // an existing file: appended to
    AskOutputFile(8);
    // The simulator records host paths and DOS names in separate lists, so the two counts tell
    // which way the file was opened.
    EXPECT_EQ(sim::pc.hostPathsOpened.size(), c.hostPath ? 1u : 0u) << c.keys;
    EXPECT_EQ(sim::pc.opened.size(), c.hostPath ? 0u : 1u) << c.keys;
    EXPECT_STREQ(listingReport.name, c.opened.c_str());
    DosWriteFile(listingReport.file, "new", 3);
    // The command line's file is read in both cases: appended to in the first, untouched in the
    // second.
    EXPECT_EQ(sim::ReadFile("C:\\AUDITS\\WEB01.TK!"), c.hostPath ? "oldnew" : "old");
  }
}

}  // namespace
