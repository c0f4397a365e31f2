// The fatal error report: how the program ends when a write to the listing
// or its CSV companion fails (a close that cannot write out the last bytes
// included). Blanks the screen if it is open, names the last system error
// (errorNumber) on the console, then the file and the host's reason for the
// failure in one more line, and ends the program with status 1. (Other ends,
// a refused option or a file that cannot be opened, say their own words
// where they happen.)
#pragma once

[[noreturn]] void ReportFatalError();
// The same for a write to another file than the listing (the CSV companion),
// which the host's reason names.
[[noreturn]] void ReportFatalErrorOn(const char* fileName);
// The text the report gives for an error number.
const char* ErrorText(int number, char* buffer, int size);
