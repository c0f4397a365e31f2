/*
 * Fills driveTable with what DOS tells about drives A: to Z:, and lets the operator choose one of
 * them or all local hard disks. SurveyDrives must set the removable flags before it asks for free
 * space, because QueryFreeSpace goes by them. In both flags 0 means fixed or local and -1
 * removable or remote, which ScanHardDisks relies on later. The batch run uses the survey without
 * the prompt.
 */
#include "dialogue/drive_survey.h"

#include <cstdio>
#include <cstring>

#include "dialogue/screen_entry.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "state/run_state.h"

namespace {

constexpr char kHeading[] = " Drive    Capacity    Available       Type       Network";
constexpr char kRule[] = " -----   ---------    ---------    ----------    -------";
constexpr char kDriveLine[] = "   %c:    %9s    %9s    %s    %s";
constexpr char kPrompt[] = "Analyse which drive [all local hard disks]:";

void TestRemovable() {
  // The removable query came with DOS 3.0; before that A: and B: are simply taken as diskette
  // drives.
  if (dosMajor < 3) {
    driveTable[0].removable = -1;
    driveTable[1].removable = -1;
    return;
  }
  for (int n = 1; n <= 26; ++n) {
    uint8_t al;
    // DOS answers 0 for removable, the reverse of the table's flag. When the call fails, the entry
    // keeps the value it had.
    if (DosIoctlRemovable(n, &al)) driveTable[n - 1].removable = al == 0 ? -1 : 0;
  }
}

void TestRemote() {
  // The remote query needs DOS 3.1.
  if (dosMajor < 3 || (dosMajor == 3 && dosMinor < 1)) return;
  for (int n = 1; n <= 26; ++n) {
    uint16_t dx;
    if (DosIoctlRemote(n, &dx)) driveTable[n - 1].remote = (dx & 0x1000) ? -1 : 0;
  }
}

void QueryFreeSpace() {
  for (int n = 1; n <= 26; ++n) {
    DriveInfo& info = driveTable[n - 1];
    // Removable drives are not asked, as that would read a drive that may hold no disk.
    if (info.removable != 0) continue;
    DiskFreeSpace space = DosGetDiskFreeSpace(n);
    if (space.sectorsPerCluster == kInvalidDrive) {
      // Cleared explicitly, since the survey is repeated for each interactive run and a drive may
      // have gone since the last.
      info.present = 0;
      continue;
    }
    info.sectorsPerCluster = space.sectorsPerCluster;
    info.freeClusters = space.freeClusters;
    info.bytesPerSector = space.bytesPerSector;
    info.totalClusters = space.totalClusters;
    info.present = -1;
  }
}

// A figure in bytes, or an empty text for 0. Products are 64-bit so that
// large host disks show their real size; wide figures move the line right.
void FigureText(char* text, size_t size, uint64_t bytes) {
  if (bytes == 0)
    text[0] = '\0';
  else
    std::snprintf(text, size, "%9llu", static_cast<unsigned long long>(bytes));
}

void ShowDriveLines() {
  int row = 8;
  // Rows 8 to 23 hold 16 drives; further ones are left off the screen but can still be typed at
  // the prompt.
  for (int n = 0; n < 26 && row <= 23; ++n) {
    const DriveInfo& info = driveTable[n];
    if (info.present == 0) continue;
    // Widening the first factor carries 64 bits through every product: 8 sectors of 512 bytes make
    // 4096, and 262144 such clusters make 1073741824 bytes.
    uint64_t cluster = uint64_t{info.sectorsPerCluster} * info.bytesPerSector;
    char capacity[24], available[24], line[96];
    FigureText(capacity, sizeof capacity, cluster * info.totalClusters);
    FigureText(available, sizeof available, cluster * info.freeClusters);
    std::snprintf(line, sizeof line, kDriveLine, 'A' + n, capacity, available,
                  info.removable ? "Removeable" : "Fixed     ", info.remote ? "Remote" : "Local ");
    ScreenMove(row++, 0);
    ScreenPut(line);
  }
}

}  // namespace

void SurveyDrives() {
  TestRemovable();
  TestRemote();
  QueryFreeSpace();
}

void SelectDrive() {
  SurveyDrives();
  ScreenSetAttribute(attrNormal);
  ScreenMove(6, 0);
  ScreenPut(kHeading);
  ScreenMove(7, 0);
  ScreenPut(kRule);
  ShowDriveLines();
  ScreenFlush();
  // The letter the command line gave, or nothing (all local hard disks).
  char answer[2] = {runRequest.answers.drive[0], '\0'};
  PrintAt(4, 1, kPrompt);
  FieldEditor(answer, 4, 46, 1, FieldEntry::kOptional);
  char echo[8];
  if (answer[0] != '\0') {
    char letter = answer[0];
    // DisketteMode and the drive numbers (letter - 64) need a capital: 'a' is 97, less 32 is 65,
    // 'A'.
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
    runOptions.drive[0] = letter;
    runOptions.drive[1] = ':';
    runOptions.drive[2] = '\0';
    std::snprintf(echo, sizeof echo, " %s ", runOptions.drive);
  } else {
    // An empty drive is what makes ScanHardDisks go through all local fixed drives.
    runOptions.drive[0] = '\0';
    std::snprintf(echo, sizeof echo, " All ");
  }
  // Starts one column left of the field, so the letter lands where it was typed.
  PrintAt(4, 45, echo);
  StatusLine(" ");
  ClearBelow(6);
}
