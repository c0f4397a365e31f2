#include "dialogue/screen_entry.h"

#include <cstdio>
#include <cstring>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "report/page_layout.h"
#include "state/run_state.h"
#include "support/text_convert.h"

namespace {

constexpr char kMandatoryMessage[] = "This is a MANDATORY field - must be entered";
constexpr char kHelpLine1[] = "  No HELP available  ";
constexpr char kHelpLine2[] = "Press any key to exit";
constexpr int kStatusWidth = 78;
constexpr int kWindowWidth = 76;

void Bell() { DosConsoleWrite("\a"); }

void FillUnderscores(int row, int from, int to) {
  ScreenMove(row, from);
  for (int c = from; c < to; ++c) ScreenPut("_");
}

}  // namespace

void PrintAt(int row, int column, const char* text) {
  ScreenMove(row, column);
  ScreenPut(text);
  ScreenFlush();
}

void PlaceCursor(int row, int column) {
  ScreenMove(row, column);
  ScreenFlush();
}

int ReadKey() {
  FlushListingAndCsv();  // nothing written waits in a buffer while the operator thinks
  uint16_t key = BiosReadKeyboard();
  uint8_t al = key & 0xFF;
  return al != 0 ? al : (key >> 8) + 128;
}

void FieldEditor(char* buffer, int row, int column, int width, FieldEntry entry) {
  int length = static_cast<int>(std::strlen(buffer));
  if (length > width) length = width;
  buffer[length] = '\0';
  ScreenMove(row, column);
  ScreenPut(buffer);
  FillUnderscores(row, column + length, column + width);
  PrintAt(row, column + width, "]");
  PrintAt(row, column - 1, "[");
  PlaceCursor(row, column + length);
  bool messageShown = false;
  for (;;) {
    DosFlushOutput();
    int key = ReadKey();
    if (messageShown) StatusLine(" ");
    switch (key) {
      case kKeyBackspace:
        if (length > 0) {
          buffer[--length] = '\0';
          PrintAt(row, column + length, "_");
          PlaceCursor(row, column + length);
        }
        break;
      case kKeyEsc:
        FillUnderscores(row, column, column + length);
        length = 0;
        buffer[0] = '\0';
        PlaceCursor(row, column);
        break;
      case kKeyEnter:
        if (entry == FieldEntry::kMandatory && length == 0) {
          StatusLine(kMandatoryMessage);
          messageShown = true;
          PlaceCursor(row, column + length);
          break;
        }
        buffer[length] = '\0';
        return;
      case kKeyF1:
        HelpPopup();
        break;
      default:
        if (length == width || key < 32 || key > 'z') {
          Bell();
          break;
        }
        buffer[length++] = static_cast<char>(key);
        buffer[length] = '\0';
        PrintAt(row, column, buffer);
        break;
    }
  }
}

void HelpPopup() {
  int row, column;
  ScreenGetPosition(&row, &column);
  ScreenCell saved[4 * 25];
  ScreenSave(12, 27, 15, 51, saved);
  ScreenBox(0, 0x70, 12, 27, 15, 51);
  PrintAt(13, 29, kHelpLine1);
  PrintAt(14, 29, kHelpLine2);
  WaitForAnyKey();
  ScreenRestore(12, 27, 15, 51, saved);
  PlaceCursor(row, column);
}

void StatusLine(const char* text) {
  int row, column;
  ScreenGetPosition(&row, &column);
  ScreenSetAttribute(attrStatus);
  ScreenMove(24, 0);
  // " %-78s": a blank, then the text padded to 78 columns; longer texts are
  // cut there.
  ScreenPutField(" ", 1);
  ScreenPutField(text, kStatusWidth);
  PlaceCursor(row, column);
  ScreenSetAttribute(attrNormal);
}

void WindowLine(const char* text) {
  int row, column;
  ScreenGetPosition(&row, &column);
  ScreenScrollUp(11, 1, 22, 78, attrWindow);
  ScreenMove(22, 2);
  ScreenSetAttribute(attrWindow);
  ScreenPutField(text, kWindowWidth);  // "%-76.76s"
  ScreenSetAttribute(attrNormal);
  ScreenFlush();
}

// Appends text, or a signed number in decimal ("%ld"), to a bounded text.
struct TextBuilder {
  char* text;
  size_t size;
  size_t length = 0;
  void Add(const char* part) {
    for (; *part && length + 1 < size; ++part) text[length++] = *part;
    text[length] = '\0';
  }
  void Add(long value) {
    char digits[24];
    *PutDecimal(digits, value, 0, ' ') = '\0';
    Add(digits);
  }
};

// The counts last shown and their text. From one file to the next usually
// only the file count has grown by one, and its digits are counted up in
// place; the text is always the one the four counts give.
struct ShownCounts {
  long disks = -1, directories = -1, files = -1, exeCom = -1;
  char text[kLineCapacity] = {};
  size_t filesEnd = 0;  // just after the file count's last digit
};

// Counts the decimal digits ending before end up by one; false when they
// were all nines (the number grows a digit).
bool CountUp(char* text, size_t end, size_t start) {
  for (size_t at = end; at > start; --at) {
    char& digit = text[at - 1];
    if (digit < '0' || digit > '9') return false;
    if (digit != '9') {
      ++digit;
      return true;
    }
    digit = '0';
  }
  return false;
}

// "Disks: %d, Directories: %ld, Total files: %ld, EXE+COM: %ld", built by
// hand: the walk shows it after every file.
void FormatRunningCounts(char* text, size_t size) {
  const AuditCounters& t = runTotals;
  TextBuilder counts{text, size};
  counts.Add("Disks: ");
  counts.Add(long{diskNumber});
  counts.Add(", Directories: ");
  counts.Add(long{t.directories});
  counts.Add(", Total files: ");
  counts.Add(long{t.files});
  counts.Add(", EXE+COM: ");
  counts.Add(long{t.exe + t.archiveExe + t.com + t.archiveCom});
}

// Counts too wide for the bar are cut, as StatusLine cuts them.
void ShowRunningCounts() {
  static ShownCounts shown;
  const AuditCounters& t = runTotals;
  long disks = diskNumber, directories = t.directories, files = t.files;
  long exeCom = long{t.exe} + t.archiveExe + t.com + t.archiveCom;
  bool same = disks == shown.disks && directories == shown.directories && exeCom == shown.exeCom;
  size_t filesStart = shown.filesEnd;
  while (filesStart > 0 && shown.text[filesStart - 1] >= '0' && shown.text[filesStart - 1] <= '9')
    --filesStart;
  if (!(same && files == shown.files) && !(same && files == shown.files + 1 && shown.files >= 0 &&
                                           CountUp(shown.text, shown.filesEnd, filesStart))) {
    FormatRunningCounts(shown.text, sizeof shown.text);
    // A text cut before the EXE+COM count is always made in full.
    const char* exeComAt = std::strstr(shown.text, ", EXE+COM: ");
    shown.filesEnd = exeComAt ? static_cast<size_t>(exeComAt - shown.text) : 0;
    shown.disks = disks;
    shown.directories = directories;
    shown.exeCom = exeCom;
  }
  shown.files = files;
  StatusLine(shown.text);
}

void ListMatchingFiles(const char* pattern, int firstRow) {
  static constexpr int kColumns[] = {2, 18, 34, 50, 66};
  FindRecord record;
  int row = firstRow;
  int cell = 0;
  for (bool found = DosFindFirst(pattern, 0, &record); found && row <= 23;
       found = DosFindNext(&record)) {
    PrintAt(row, kColumns[cell], record.name);
    if (++cell == 5) {
      cell = 0;
      ++row;
    }
  }
  errorNumber = 0;
}

void ClearBelow(int row) {
  ScreenMove(row, 0);
  ScreenEraseToEndOfScreen();
  ScreenMove(24, 0);
  ScreenSetAttribute(attrStatus);
  ScreenEraseToEndOfLine();
  ScreenSetAttribute(attrNormal);
  ScreenFlush();
}

// A key without a character arrives as 0 and then its scan code; the scan
// code is read and dropped here, so that End (scan code 4Fh, "O") can never
// answer Overwrite, nor Down (50h, "P") anything else.
static int ReadCharacterKey() {
  FlushListingAndCsv();
  DosFlushOutput();
  int key = DosReadKeyNoEcho();
  if (key == 0) DosReadKeyNoEcho();
  return key;
}

void WaitForAnyKey() { ReadCharacterKey(); }

char AskLetter(const char* answers) {
  for (;;) {
    int key = ReadCharacterKey();
    if (key > 'Z') key -= 32;
    if (key != 0 && std::strchr(answers, key)) return static_cast<char>(key);
  }
}
