// The listing's page header and the formatted writes every listing writer
// uses. Called by the audit run (first page), the drive scan (each disk and
// before a summary that would not fit) and the line writers (full page).
#pragma once
#include <cstddef>
#include <cstdint>

// Whether a page header ends with the column headings: every page but the
// first of a run, which the MachineSnapshot follows.
enum class ColumnHeadings : uint8_t { kWithout, kWith };

// Writes the page header and resets lineCount (6, or 8 with headings); the
// page before goes out in one write first (FlushListingAndCsv).
void StartPage(ColumnHeadings headings);
// The page rules of the line writers. Before a ProgramLine or MemberLine: a
// new page with headings when the page is full (53 entry lines under the
// headings). After one: the line is counted.
void MakeRoomForEntryLine();
void CountEntryLine();
// Before a drive summary: a new page when its seven lines would not fit.
void MakeRoomForSummary();
// Formats and writes to the open listing, through its buffer of whole lines
// (report/whole_lines.h). A write that fails ends the program in the fatal
// error report, the listing cut back to its last whole line.
void ListingWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same for text already made, length bytes of it.
void ListingWriteText(const char* text, size_t length);
// Writes out the whole lines that wait for the listing, then the rows that
// wait for the CSV companion, so that the two stay in step (at every page,
// every wait for the operator and the close); a failure is fatal as above.
void FlushListingAndCsv();
// Whether a listing of that name exists: found, hidden and system files too,
// and larger than 0 bytes. A file of 0 bytes is overwritten without a
// question. The name is a DOS name (typed at the prompt), or a host path
// (given on the command line) when hostPath is set.
bool ListingExists(const char* name, bool hostPath = false);
// Opens the listing by that name with "wb" or "ab" into listingReport.file,
// the name kept in listingReport.name; false, with errorNumber set, when it
// cannot be opened.
bool OpenListing(const char* name, bool hostPath, const char* mode);
// Closes the listing at the end of a run. A close that fails (bytes not
// written out) ends in the fatal error report instead of a run that looks
// complete.
void CloseListing();
