/*
 * Checks the text screen's entry and output routines on a simulated PC: the field editor with its
 * bell, mandatory message and help pop-up, the status line, the scrolling window, the running
 * counts, the file list and the single-letter question. Keys are queued before a call, and the
 * results are read from the returned text, the bell count and the characters and attributes of the
 * screen cells. An editor left without keys throws sim::OutOfKeys, which lets a test see a field
 * or pop-up that is still open. A test with several scenarios resets the PC and opens the screen
 * again between them, since keys, bells and cells are shared state.
 */
#include "dialogue/screen_entry.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim_fixture.h"

namespace {

class ScreenEntry : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ScreenOpen();
  }
  // Runs the field editor and returns the accepted text.
  std::string Edit(const char* offered, int row, int column, int width, FieldEntry entry) {
    // The editor works in this buffer in place; 64 bytes hold the widest field used here, 58
    // characters, and its terminator.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s", offered);
    FieldEditor(buffer, row, column, width, entry);
    return buffer;
  }
  static std::string Padded(const std::string& text) {
    return text + std::string(80 - text.size(), ' ');
  }
};

TEST_F(ScreenEntry, WidthOneFieldOffersItsValueAndRefusesASecondCharacter) {
  // The offered P already fills the field, so A rings the bell; the backspace then removes P and
  // leaves the blank mark, with the cursor back in the first column.
  sim::Type("A");
  sim::PressKey(kKeyBackspace, sim::kScanBackspace);
  EXPECT_THROW(Edit("P", 5, 55, 1, FieldEntry::kOptional), sim::OutOfKeys);
  EXPECT_EQ(sim::Row(5).substr(54, 3), "[_]");
  EXPECT_EQ(sim::pc.bells, 1);
  EXPECT_EQ(textScreen.cursorColumn, 55);

  ResetPcAndRun();
  ScreenOpen();
  EXPECT_THROW(Edit("P", 5, 55, 1, FieldEntry::kOptional), sim::OutOfKeys);
  EXPECT_EQ(sim::Row(5).substr(54, 3), "[P]");
  EXPECT_EQ(textScreen.cursorRow, 5);
  // The cursor stands behind the text: 55 + 1 is the column of the closing bracket.
  EXPECT_EQ(textScreen.cursorColumn, 56);

  ResetPcAndRun();
  ScreenOpen();
  // With P removed first there is room for A, so the same key is now taken without a bell.
  sim::PressKey(kKeyBackspace, sim::kScanBackspace);
  sim::Type("A");
  sim::PressEnter();
  EXPECT_EQ(Edit("P", 5, 55, 1, FieldEntry::kOptional), "A");
  EXPECT_EQ(sim::pc.bells, 0);
}

TEST_F(ScreenEntry, EscEmptiesTheFieldAndEnterOnAnEmptyMandatoryFieldIsRefused) {
  sim::PressEsc();
  sim::PressEnter();
  EXPECT_THROW(Edit("abc", 7, 20, 30, FieldEntry::kMandatory), sim::OutOfKeys);
  // The 30 places lie in columns 20 to 49, with the brackets just outside them in 19 and 50.
  EXPECT_EQ(sim::Row(7).substr(19, 32), "[" + std::string(30, '_') + "]");
  EXPECT_EQ(textScreen.cursorColumn, 20);
  EXPECT_EQ(sim::Row(24),
            Padded(" This is a MANDATORY field - must be entered").substr(0, 79) + " ");
  EXPECT_EQ(sim::Attr(24, 1), attrStatus);

  ResetPcAndRun();
  ScreenOpen();
  sim::PressEsc();
  sim::PressEnter();
  sim::Type("x");
  sim::PressEnter();
  EXPECT_EQ(Edit("abc", 7, 20, 30, FieldEntry::kMandatory), "x");
  // The mandatory message must be gone once the field has been accepted.
  EXPECT_EQ(sim::Row(24), std::string(80, ' '));
}

TEST_F(ScreenEntry, RefusedKeysRingTheBellAndChangeNothing) {
  const uint8_t scans[] = {sim::kScanUp,  sim::kScanDown, sim::kScanLeft, sim::kScanRight,
                           sim::kScanDel, sim::kScanIns,  sim::kScanHome, sim::kScanEnd,
                           sim::kScanF2,  sim::kScanF10,  sim::kScanPgUp, sim::kScanPgDn};
  for (uint8_t scan : scans) sim::PressScan(scan);
  sim::PressKey(9, sim::kScanTab);
  // The codes lie just outside the accepted range from blank to z, or far from it. The int{} casts
  // give the list a single element type, which the range-based loop needs.
  for (int code : {int{'{'}, int{'|'}, int{'}'}, int{'~'}, 127, 0x82, 0xFF, 1})
    sim::PressKey(static_cast<uint8_t>(code));
  sim::PressEnter();
  EXPECT_EQ(Edit("ab", 8, 20, 58, FieldEntry::kMandatory), "ab");
  // Twelve scan codes, one Tab and eight characters: 21 keys, and one bell for each.
  EXPECT_EQ(sim::pc.bells, 12 + 1 + 8);
  EXPECT_EQ(sim::Row(8).substr(19, 4), "[ab_");
}

// The range has 91 characters, more than a field of 58 holds, so it is entered in two parts: blank
// to Y, then Z to z. The first part also shows that a leading blank is kept, the second that lower
// case is not changed.
TEST_F(ScreenEntry, AcceptsBlankToLowerCaseZAsTyped) {
  std::string typed;
  for (int c = ' '; c <= 'z'; ++c) typed += static_cast<char>(c);
  sim::Type(typed.substr(0, 58));
  sim::PressEnter();
  EXPECT_EQ(Edit("", 8, 20, 58, FieldEntry::kMandatory), typed.substr(0, 58));
  sim::Type(typed.substr(58));
  sim::PressEnter();
  EXPECT_EQ(Edit("", 8, 20, 58, FieldEntry::kMandatory), typed.substr(58));
  EXPECT_EQ(sim::pc.bells, 0);
}

TEST_F(ScreenEntry, HelpPopupCoversRowsTwelveToFifteen) {
  // The digits make visible which columns the pop-up replaces: its frame runs from column 27 to
  // 51, and the text on both sides stays.
  for (int row = 10; row < 18; ++row) PrintAt(row, 20, "0123456789012345678901234567890123456789");
  // No key follows F1, so the editor stops while the pop-up waits to be closed and its cells can
  // be read.
  sim::PressScan(sim::kScanF1);
  EXPECT_THROW(Edit("ab", 8, 20, 30, FieldEntry::kMandatory), sim::OutOfKeys);
  const std::string under = "0123456789012345678901234567890123456789";
  EXPECT_EQ(sim::Row(12).substr(20, 40),
            "0123456\xC9" + std::string(23, '\xCD') + "\xBB" + under.substr(32));
  // The literal is split after \xBA because a hex escape takes in every hex digit that follows,
  // and the 8 would become part of it. The 8 and the 0 inside the frame are the old text in
  // columns 28 and 50: the message covers columns 29 to 49 and the rest of the inside is not
  // cleared.
  EXPECT_EQ(sim::Row(13).substr(20, 40),
            "0123456\xBA"
            "8  No HELP available  0\xBA" +
                under.substr(32));
  EXPECT_EQ(sim::Row(14).substr(20, 40),
            "0123456\xBA"
            "8Press any key to exit0\xBA" +
                under.substr(32));
  EXPECT_EQ(sim::Row(15).substr(20, 40),
            "0123456\xC8" + std::string(23, '\xCD') + "\xBC" + under.substr(32));
  EXPECT_EQ(sim::Attr(12, 27), 0x70);
  EXPECT_EQ(sim::Attr(13, 29), attrNormal);
}

TEST_F(ScreenEntry, HelpPopupRestoresTheScreenExactlyAndEditingGoesOn) {
  // A colour other than the normal one shows that the pop-up puts back attributes as well as
  // characters.
  ScreenSetAttribute(attrWindow);
  for (int row = 10; row < 18; ++row) PrintAt(row, 20, "under the pop-up, with its own colour....");
  ScreenSetAttribute(attrNormal);
  PrintAt(8, 20, "");
  TextScreen before = textScreen;
  sim::PressScan(sim::kScanF1);
  // If this F1 were also taken as a request for help, a second pop-up would swallow the b and the
  // result would not be "ab".
  sim::PressScan(sim::kScanF1);  // the key that closes the pop-up is not used
  sim::Type("b");
  sim::PressEnter();
  EXPECT_EQ(Edit("a", 8, 20, 30, FieldEntry::kMandatory), "ab");
  for (int row = 10; row < 18; ++row)
    for (int c = 0; c < kScreenCols; ++c) {
      EXPECT_EQ(textScreen.cells[row][c].ch, before.cells[row][c].ch);
      EXPECT_EQ(textScreen.cells[row][c].attr, before.cells[row][c].attr);
    }
}

TEST_F(ScreenEntry, StatusLineFillsColumnsZeroToSeventyEightAndRestoresThePosition) {
  PrintAt(3, 1, "x");
  textScreen.cells[24][79].ch = '#';  // column 79 belongs to the bar but is never written
  // A position and attribute that differ from the status line's own, so that the checks below show
  // both are put back.
  ScreenMove(3, 2);
  StatusLine("Checking diskette #1");
  EXPECT_EQ(sim::Row(24), Padded(" Checking diskette #1").substr(0, 79) + "#");
  for (int c = 0; c < 79; ++c) EXPECT_EQ(sim::Attr(24, c), attrStatus);
  EXPECT_EQ(textScreen.attribute, attrNormal);
  EXPECT_EQ(textScreen.row, 3);
  EXPECT_EQ(textScreen.column, 2);

  std::string longText(100, 'L');
  PrintAt(23, 0, "row 23 stays");
  StatusLine(longText.c_str());
  // One leading blank and 78 letters fill columns 0 to 78; the other 22 letters are dropped and do
  // not run on or scroll row 23.
  EXPECT_EQ(sim::Row(24), " " + std::string(78, 'L') + "#");
  EXPECT_EQ(sim::Row(23), Padded("row 23 stays"));
}

TEST_F(ScreenEntry, WindowLineCutsAtSeventySixAndPadsInGreen) {
  WindowLine(std::string(100, 'W').c_str());
  WindowLine("abc");
  // The second line has pushed the first up to row 21. Between the frame columns a line has one
  // blank, 76 places of text and one more blank.
  EXPECT_EQ(sim::Row(21).substr(1, 78), " " + std::string(76, 'W') + " ");
  EXPECT_EQ(sim::Row(22).substr(1, 78), " abc" + std::string(74, ' '));
  for (int c = 1; c <= 78; ++c) EXPECT_EQ(sim::Attr(22, c), attrWindow);
  EXPECT_EQ(textScreen.attribute, attrNormal);
}

TEST_F(ScreenEntry, WindowKeepsTheLastTwelveLines) {
  ScreenBox(0, attrWindow, 10, 0, 23, 79);
  for (int i = 1; i <= 13; ++i) WindowLine(("line " + std::to_string(i)).c_str());
  for (int row = 11; row <= 22; ++row) {
    std::string text = "line " + std::to_string(row - 11 + 2);
    EXPECT_EQ(sim::Row(row), "\xBA " + text + std::string(77 - text.size(), ' ') + "\xBA");
  }
  EXPECT_EQ(sim::Row(10)[0], '\xC9');
}

TEST_F(ScreenEntry, RunningCountsAddArchiveMembersToExeAndCom) {
  diskNumber = 2;
  // Both counts are above 65,535, so a 16-bit value anywhere on the way to the screen would show.
  runTotals.directories = 70000;
  runTotals.files = 123456;
  runTotals.exe = 3;
  runTotals.archiveExe = 4;
  runTotals.com = 5;
  runTotals.archiveCom = 6;
  ShowRunningCounts();
  // EXE+COM is 3 + 4 + 5 + 6 = 18, loose files and archive members together.
  EXPECT_EQ(sim::Row(24),
            Padded(" Disks: 2, Directories: 70000, Total files: 123456, EXE+COM: 18"));
}

// A field of every width from a text of every length up to it and past it:
// the text cut or padded with blanks, each cell in the current attribute,
// nothing written beyond the field.
TEST_F(ScreenEntry, FieldsAreTheirTextCutOrPaddedToTheirWidth) {
  const std::string text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (int width = 0; width <= 20; ++width) {
    for (size_t length = 0; length <= 22; ++length) {
      ScreenClearAll();
      // Set after the clearing, and still in force when the next round clears: the 7 expected
      // outside the field therefore also shows that clearing ignores the current attribute.
      ScreenSetAttribute(0x70);
      ScreenMove(3, 10);
      ScreenPutField(text.substr(0, length).c_str(), width);
      // With width 5 and length 3 this gives "ABC" and two blanks, with width 3 and length 5 just
      // "ABC"; width 0 must leave the row blank.
      std::string shown = text.substr(0, std::min<size_t>(length, width));
      shown.resize(static_cast<size_t>(width), ' ');
      std::string row(10, ' ');
      row += shown;
      row.resize(80, ' ');
      ASSERT_EQ(sim::Row(3), row) << width << " " << length;
      for (int c = 0; c < 80; ++c)
        ASSERT_EQ(textScreen.cells[3][c].attr, c >= 10 && c < 10 + width ? 0x70 : 7)
            << width << " " << length << " column " << c;
    }
  }
  ScreenSetAttribute(7);
}

// Count by count, as a walk shows them after every file: the file count
// passing 9, 99 and 999, the other counts changing between files, the
// counts shown twice, and a new run starting again from 0.
TEST_F(ScreenEntry, RunningCountsStayExactFromOneFileToTheNext) {
  diskNumber = 1;
  // The expected line is formatted afresh from the globals at every call, so a digit left over
  // from an earlier count shows at once. The ASSERT leaves just this lambda when it fails; the
  // caller goes on.
  auto expect = [] {
    char text[96];
    std::snprintf(
        text, sizeof text, " Disks: %d, Directories: %ld, Total files: %ld, EXE+COM: %ld",
        diskNumber, long{runTotals.directories}, long{runTotals.files},
        long{runTotals.exe + runTotals.archiveExe + runTotals.com + runTotals.archiveCom});
    ShowRunningCounts();
    ASSERT_EQ(sim::Row(24), Padded(text)) << runTotals.files;
  };
  for (int32_t files = 0; files <= 1100; ++files) {
    runTotals.files = files;
    // The periods 97 and 33 seldom meet, so the counts mostly change at different files. Both also
    // change at file 0, and both grow from one digit to two during the loop.
    if (files % 97 == 0) ++runTotals.directories;
    if (files % 33 == 0) ++runTotals.exe;
    if (files == 500) ++diskNumber;
    expect();
    // A second call with nothing changed must leave the same line.
    if (files % 250 == 0) expect();
  }
  // The file count falls from 1100 to 0 here, so the line gets shorter and the old end must not
  // remain.
  runTotals = AuditCounters{};
  diskNumber = 1;
  expect();
  runTotals.files = 1;
  expect();
}

TEST_F(ScreenEntry, ListsMatchingFilesFiveToARowInDosOrder) {
  sim::Node& root = sim::pc.drives[2].root;
  for (int i = 0; i < 27; ++i) root.AddFile("RUN" + std::to_string(i) + ".TK!", "x");
  // This file, the next one and the directory must stay out of the list: hidden, another
  // extension, and a directory despite its matching name.
  root.AddFile("HIDDEN.TK!", "x", kAttrHidden);
  root.AddFile("OTHER.TXT", "x");
  root.AddDirectory("DIR.TK!");
  // DOS ends a file search with error 18; starting from that value shows that the listing leaves 0
  // behind.
  errorNumber = 18;
  ListMatchingFiles("*.TK!", 10);
  EXPECT_EQ(sim::Row(10),
            Padded("  RUN0.TK!        RUN1.TK!        RUN2.TK!        RUN3.TK!        RUN4.TK!"));
  // File i stands in row 10 + i / 5 and column 2 + 16 * (i % 5), which puts RUN24 in row 14,
  // column 66.
  EXPECT_EQ(sim::Row(14).substr(66, 9), "RUN24.TK!");
  EXPECT_EQ(sim::Row(15), Padded("  RUN25.TK!       RUN26.TK!"));
  EXPECT_EQ(sim::Row(16), std::string(80, ' '));
  EXPECT_EQ(errorNumber, 0);
}

TEST_F(ScreenEntry, ListStopsWithRowTwentyThreeFull) {
  sim::Node& root = sim::pc.drives[2].root;
  // Rows 10 to 23 have room for 14 * 5 = 70 names, F100 to F169. The last five are not shown, and
  // the status row stays free.
  for (int i = 0; i < 75; ++i) root.AddFile("F" + std::to_string(100 + i) + ".TK!", "x");
  ListMatchingFiles("*.TK!", 10);
  EXPECT_EQ(sim::Row(23).substr(66, 8), "F169.TK!");
  EXPECT_EQ(sim::Row(24).substr(0, 10), std::string(10, ' '));
}

TEST_F(ScreenEntry, ClearBelowBlanksTheRowsAndRedrawsTheBar) {
  for (int row = 0; row < 25; ++row) PrintAt(row, 0, "text");
  ClearBelow(10);
  EXPECT_EQ(sim::Row(9), Padded("text"));
  for (int row = 10; row < 25; ++row) EXPECT_EQ(sim::Row(row), std::string(80, ' '));
  EXPECT_EQ(sim::Attr(23, 0), attrNormal);
  // Here the bar is redrawn over all 80 columns, while StatusLine itself stops at column 78.
  for (int c = 0; c < 80; ++c) EXPECT_EQ(sim::Attr(24, c), attrStatus);
  EXPECT_EQ(textScreen.attribute, attrNormal);
}

TEST_F(ScreenEntry, LettersAreReadWithoutEchoAndScanCodesNeverAnswer) {
  // The scan code equals the letter's character code, so reading it as a character would answer
  // the question at once. The empty queue below proves that the answer came from the typed o,
  // after the x had been dropped without a bell.
  sim::PressScan(sim::kScanEnd);  // scan code 4Fh is "O"
  sim::Type("xo");
  EXPECT_EQ(AskLetter("OAF"), 'O');
  EXPECT_TRUE(sim::pc.keys.empty());
  EXPECT_EQ(sim::pc.bells, 0);
}

}  // namespace
