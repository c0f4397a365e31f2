// Standard output of the program. While the screen is open, console text is
// kept and shown once the terminal is given back (so messages stay readable
// after the program ends), and BEL becomes the terminal's beep. Its writes
// and its close are checked as coreutils check them: a run whose totals
// were lost does not end as a success.
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal/terminal_internal.h"

namespace {

char keptText[64 * 1024];  // text beyond this is dropped
size_t keptLength;
std::vector<std::string> repeatedWarnings;  // written once more after the screen
int outputError;  // errno of the first write of standard output that failed
bool outputWasClosed;

void NoteOutputResult(bool failed) {
  if (failed && outputError == 0) outputError = errno ? errno : EIO;
}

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
  if (outputWasClosed && length > 0) {
    errno = EBADF;
    NoteOutputResult(true);
  }
  if (!TerminalNeedsCarriageReturns()) {
    NoteOutputResult(std::fwrite(text, 1, length, stdout) < length);
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') std::fputc('\r', stdout);
    NoteOutputResult(std::fputc(text[i], stdout) == EOF);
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
  NoteOutputResult(std::fflush(stdout) != 0);
}

void PosixGuardStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Held by /dev/null, so that no file the program opens takes its number.
    int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null >= 0 && null != fd) {
      ::dup2(null, fd);
      ::close(null);
    }
    if (fd == STDOUT_FILENO) outputWasClosed = true;
  }
}

int PosixCheckStandardOutput(int status) {
  NoteOutputResult(std::fflush(stdout) != 0);
  if (!outputWasClosed) {
    int result = ::close(STDOUT_FILENO);
    NoteOutputResult(result != 0 && errno != EINTR);
  }
  if (outputError == 0) return status;
  if (outputError == EPIPE) {
    // Nobody reads on: the ending a program without the signal ignored has.
    ::signal(SIGPIPE, SIG_DFL);
    ::raise(SIGPIPE);
  }
  std::fprintf(stderr, "talvikon: write error: %s\n", std::strerror(outputError));
  return status == 0 ? 1 : status;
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
