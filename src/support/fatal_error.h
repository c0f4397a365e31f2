// The one place where the program gives up: a listing line that cannot be
// written. Blanks the screen if it is open, names the last system error
// (errorNumber) on the console, then the listing and the host's reason for
// the failure in one more line, and ends the program with status 1.
#pragma once

[[noreturn]] void ReportFatalError();
// The same for a write to another file than the listing (the CSV companion),
// which the host's reason names.
[[noreturn]] void ReportFatalErrorOn(const char* fileName);
// The text the report gives for an error number.
const char* ErrorText(int number, char* buffer, int size);
