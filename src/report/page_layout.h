// The listing's page header and the formatted writes every listing writer
// uses. Called by the audit run (first page), the drive scan (each disk and
// before a summary that would not fit) and the line writers (full page).
#pragma once

constexpr int kHeadingsCode = 65;    // with column headings
constexpr int kNoHeadingsCode = 79;  // the first page of a run

// Writes the page header and resets lineCount (6, or 8 with headings).
void StartPage(int headingCode);
// The page rules of the line writers. Before a ProgramLine or MemberLine: a
// new page with headings when the page is full (53 entry lines under the
// headings). After one: the line is counted.
void MakeRoomForEntryLine();
void CountEntryLine();
// Before a drive summary: a new page when its seven lines would not fit.
void MakeRoomForSummary();
// Formats and writes to the open listing. A write that fails ends the
// program in the fatal error report, the listing cut back to its last
// whole line.
void ListingWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Whether a listing (or its CSV companion) of that name exists: found, hidden
// and system files too, and larger than 0 bytes. A file of 0 bytes is
// overwritten without a question.
bool ListingExists(const char* name);
// Closes the listing at the end of a run. A close that fails (bytes not
// written out) ends in the fatal error report instead of a run that looks
// complete.
void CloseListing();
