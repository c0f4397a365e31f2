// Standard error, the clock and host paths for runs without the screen and
// for the CSV companion.
#include "platform/host.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/posix/dos_view.h"
#include "platform/posix/host_drive.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal_internal.h"

namespace {

constexpr int kDefaultColumns = 80;

// The width of a line standing on standard error without its line feed.
size_t standingWidth;
size_t standingColumn;

void Track(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      standingWidth = standingColumn = 0;
    } else if (text[i] == '\r') {
      standingColumn = 0;
    } else if (++standingColumn > standingWidth) {
      standingWidth = standingColumn;
    }
  }
}

}  // namespace

bool ErrorStreamIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int ErrorStreamColumns() {
  struct winsize size {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

void ErrorStreamWrite(const char* text, size_t length) {
  Track(text, length);
  while (length > 0) {
    ssize_t wrote = ::write(STDERR_FILENO, text, length);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;  // nowhere else to say it
    text += wrote;
    length -= static_cast<size_t>(wrote);
  }
}

void ErrorStreamWrite(const char* text) { ErrorStreamWrite(text, std::strlen(text)); }

void ErrorStreamClearLine() {
  if (standingWidth == 0) return;
  std::string blanks = "\r" + std::string(standingWidth, ' ') + "\r";
  ErrorStreamWrite(blanks.c_str(), blanks.size());
  standingWidth = standingColumn = 0;
}

void ActOnPendingSignals() { PosixActOnSignals(); }

int64_t MonotonicMillis() { return PosixMonotonicMillis(); }

// The directory and the entry through the views the walk has just read and
// may still trust: no host call for a file the walk found, so the CSV
// companion costs the scan little.
// A path that ends in a separator names the directory itself.
bool HostFilePath(const char* dosPath, char* out, size_t size) {
  std::string hostDir, last, dosKey;
  if (ResolveDosDirectory(dosPath, &hostDir, &last, &dosKey) != 0) return false;
  std::string hostPath = last.empty() ? hostDir : HostPathFor(hostDir, last);
  if (hostPath.size() >= size) return false;
  std::memcpy(out, hostPath.c_str(), hostPath.size() + 1);
  return true;
}
