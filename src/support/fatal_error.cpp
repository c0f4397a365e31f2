#include "support/fatal_error.h"

#include <cstdio>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "state/run_state.h"

namespace {

struct ErrorName {
  int number;
  const char* text;
};

// The C runtime's names for errno values, DOS error codes among them; DOS's
// 3 is a path whose directory is missing, which the runtime's "not a
// directory" misstates.
constexpr ErrorName kErrorNames[] = {
    {0, "no error"},         {1, "invalid function"},    {2, "no entity"},
    {3, "path not found"},   {4, "too many open files"}, {5, "access error"},
    {6, "bad file handle"},  {7, "memory corrupted"},    {8, "no memory"},
    {18, "no more files"},   {80, "file exists"},        {1000, "too big"},
    {1001, "can't execute"}, {1002, "domain error"},     {1003, "range error"},
};

// A run without the screen (its scan shown on a progress line) reports on
// standard error, so that standard output keeps only what the run produces.
bool OnErrorStream() { return scanDisplay == ScanDisplay::kProgressLine; }

void Say(const char* text) {
  if (OnErrorStream())
    ErrorStreamWrite(text);
  else
    DosConsoleWrite(text);
}

// After the DOS texts, the host's own reason, where it gave one, in the
// form of the host's tools: "talvikon: TALVIKON.TK!: No space left on device".
void WriteHostReason(int number, const char* fileName) {
  const char* reason = DosHostErrorText(number);
  if (!reason) return;
  char line[kPathCapacity + 128];
  if (fileName[0])
    std::snprintf(line, sizeof line, "talvikon: %s: %s\n", fileName, reason);
  else
    std::snprintf(line, sizeof line, "talvikon: %s\n", reason);
  Say(line);
}

}  // namespace

const char* ErrorText(int number, char* buffer, int size) {
  for (const auto& name : kErrorNames)
    if (name.number == number) return name.text;
  std::snprintf(buffer, static_cast<size_t>(size), "errnum = %d", number);
  return buffer;
}

void ReportFatalError() { ReportFatalErrorOn(listingReport.name); }

void ReportFatalErrorOn(const char* fileName) {
  int number = errorNumber;
  if (ScreenIsOpen()) {
    ScreenMove(0, 0);
    ScreenSetAttribute(7);
    ScreenEraseToEndOfScreen();
    ScreenShowCursor();
    ScreenClose();
  }
  // A progress line standing on standard error gives way to the report.
  if (OnErrorStream()) ErrorStreamClearLine();
  char line[64];
  char text[32];
  Say("Error detected in program\n");
  Say("\nSystem Error Information:\n");
  std::snprintf(line, sizeof line, "   Error no : %d\n", number);
  Say(line);
  std::snprintf(line, sizeof line, "   Error msg: %s\n", ErrorText(number, text, sizeof text));
  Say(line);
  Say("\nProgram Aborting\n");
  WriteHostReason(number, fileName);
  DosExit(1);
}
