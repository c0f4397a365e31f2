#include "state/run_state.h"

#include <cstring>

#include "platform/version.h"

RunOptions runOptions;
RunRequest runRequest;
AuditCounters runTotals;
AuditCounters driveBaseline;
AuditCounters driveCounts;
int16_t diskNumber;
ListingReport listingReport;
CsvCompanion csvCompanion;
DriveInfo driveTable[26];
int16_t dosMajor;
int16_t dosMinor;
char bannerLines[3][81];
char scanPath[kPathCapacity];
char dirPath[kPathCapacity];
char volumeLabel[12];
ScanDisplay scanDisplay;
int unreadableParts;

namespace {

// Banner rows, blank-padded to 80 columns by SetRow. Row 0 as stored:
// start-up turns "1.02," into "1.02P,". Row 1 holds the 39-character
// product-family title in columns 20-58.
constexpr char kBannerVersion[] = " TALVIKON! Ver " TALVIKON_VERSION ",";
static_assert(sizeof kBannerVersion - 1 == 20, "the version fills columns 15-18 of row 0");
constexpr char kBannerRow0[] =
    " TALVIKON! Ver " TALVIKON_VERSION ",     Inventory of the programs on PC and DOS disks";
constexpr char kBannerRow1[] = "                    Licensed Software Inventory Audit Suite";
constexpr char kBannerRow2[] = "                Generate directory listing of .COM & .EXE files";

void SetRow(char* row, const char* text) {
  std::memset(row, ' ', 80);
  std::memcpy(row, text, std::strlen(text) < 80 ? std::strlen(text) : 80);
  row[80] = '\0';
}

// The bookkeeping only: pending holds nothing while pendingLength is 0, and
// zeroing its 64 KiB at every start cost more than the rest of the reset.
void ResetWholeLines(WholeLines* lines) {
  lines->length = 0;
  lines->wholeLength = 0;
  lines->cuttable = false;
  lines->failed = false;
  lines->writing = false;
  lines->pendingLength = 0;
}

}  // namespace

void ResetRunState() {
  std::memset(&runOptions, 0, sizeof runOptions);
  // The prompts' own offers; the command line may replace them.
  std::memset(&runRequest, 0, sizeof runRequest);
  std::strcpy(runRequest.answers.displayMode, "P");
  std::strcpy(runRequest.answers.explodeArchives, "Y");
  std::strcpy(runRequest.answers.outputName, "TALVIKON.TK!");
  std::memset(&runTotals, 0, sizeof runTotals);
  std::memset(&driveBaseline, 0, sizeof driveBaseline);
  std::memset(&driveCounts, 0, sizeof driveCounts);
  diskNumber = 0;
  listingReport.file = -1;
  listingReport.lineCount = 9999;
  listingReport.pageNumber = 0;
  listingReport.name[0] = '\0';
  ResetWholeLines(&listingReport.written);
  csvCompanion.file = -1;
  csvCompanion.name[0] = '\0';
  csvCompanion.auditedAt[0] = '\0';
  ResetWholeLines(&csvCompanion.written);
  csvCompanion.headerDue = false;
  csvCompanion.extras = CsvExtras::kNone;
  std::memset(driveTable, 0, sizeof driveTable);
  driveTable[0].present = -1;
  driveTable[1].present = -1;
  dosMajor = 0;
  dosMinor = 0;
  SetRow(bannerLines[0], kBannerRow0);
  SetRow(bannerLines[1], kBannerRow1);
  SetRow(bannerLines[2], kBannerRow2);
  scanPath[0] = '\0';
  dirPath[0] = '\0';
  std::memset(volumeLabel, 0, sizeof volumeLabel);
  scanDisplay = ScanDisplay::kScreen;
  unreadableParts = 0;
}
