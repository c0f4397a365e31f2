// Standard output of the program. While the screen is open, console text is
// kept and shown once the terminal is given back (so messages stay readable
// after the program ends), and BEL becomes the terminal's beep.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal_internal.h"

namespace {

char keptText[64 * 1024];  // text beyond this is dropped
size_t keptLength;
std::vector<std::string> repeatedWarnings;  // written once more after the screen
// Report lines that came while the screen was on standard error's terminal;
// past the limit only counted.
constexpr size_t kKeptReportLimit = 1 << 20;
std::string keptReports;
size_t reportsDropped;

// Without output processing a line feed alone does not return the carriage.
bool TerminalNeedsCarriageReturns() {
  struct termios modes {};
  if (!isatty(STDOUT_FILENO) || tcgetattr(STDOUT_FILENO, &modes) != 0) return false;
  return (modes.c_oflag & OPOST) == 0 || (modes.c_oflag & ONLCR) == 0;
}

void WritePlain(const char* text, size_t length) {
  if (!TerminalNeedsCarriageReturns()) {
    std::fwrite(text, 1, length, stdout);
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') std::fputc('\r', stdout);
    std::fputc(text[i], stdout);
  }
}

void Keep(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '\a') {
      terminal.bellPending = true;
    } else if (keptLength < sizeof keptText) {
      keptText[keptLength++] = *p;
    }
  }
}

}  // namespace

void DosConsoleWrite(const char* text) {
  if (terminal.open) {
    Keep(text);
    return;
  }
  WritePlain(text, std::strlen(text));
}

void DosFlushOutput() {
  TerminalSoundBell();
  std::fflush(stdout);
}

void PosixFlushConsole() {
  if (terminal.open) return;
  if (keptLength > 0) {
    WritePlain(keptText, keptLength);
    keptLength = 0;
    std::fflush(stdout);
  }
  if (terminal.started && !repeatedWarnings.empty()) {
    if (isatty(STDERR_FILENO))
      for (const std::string& line : repeatedWarnings) std::fprintf(stderr, "%s\n", line.c_str());
    repeatedWarnings.clear();
    std::fflush(stderr);
  }
  if (reportsDropped > 0) {
    keptReports += "talvikon: " + std::to_string(reportsDropped) + " more such lines not shown\n";
    reportsDropped = 0;
  }
  if (!keptReports.empty()) ErrorStreamWrite(keptReports.c_str(), keptReports.size());
  keptReports.clear();
}

void ErrorStreamReport(const char* line) {
  if (!terminal.open || !isatty(STDERR_FILENO)) {
    ErrorStreamClearLine();
    ErrorStreamWrite(line);
  } else if (keptReports.size() + std::strlen(line) <= kKeptReportLimit) {
    keptReports += line;
  } else {
    ++reportsDropped;
  }
}

void PosixRepeatAfterScreen(const std::string& line) { repeatedWarnings.push_back(line); }
