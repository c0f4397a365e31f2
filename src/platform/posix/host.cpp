// Standard error, the clock and host paths for runs without the screen and
// for the CSV companion.
#include "platform/host.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/hostfs/dos_view.h"
#include "platform/posix/posix_internal.h"

namespace {

// Keeps count of what stands on the unfinished line of standard error so that it can be blanked
// later, and answers questions about host files. Text written through ErrorStreamWrite passes
// through Track, which updates the two counters that ErrorStreamClearLine uses; text sent to the
// stream by other means is not counted.
constexpr int kDefaultColumns = 80;

// The width of a line standing on standard error without its line feed.
size_t standingWidth;
// Where the next byte goes; a carriage return sets it back to 0 while standingWidth stays. After
// "abcde\rxy" the column is 2 and the width still 5.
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
    if (wrote < 0 && errno == EINTR) {
      PosixActOnSignals();  // a standard error that blocks holds no run
      continue;
    }
    if (wrote <= 0) return;  // nowhere else to say it
    // A write may take only part of the text; the rest goes out in the next round.
    text += wrote;
    length -= static_cast<size_t>(wrote);
  }
}

void ErrorStreamWrite(const char* text) { ErrorStreamWrite(text, std::strlen(text)); }

void ErrorStreamClearLine() {
  if (standingWidth == 0) return;
  std::string blanks = "\r" + std::string(standingWidth, ' ') + "\r";
  ErrorStreamWrite(blanks.c_str(), blanks.size());
  // The blanks themselves went through Track, which keeps the width after a carriage return, so it
  // is zeroed here.
  standingWidth = standingColumn = 0;
}

void ActOnPendingSignals() { PosixActOnSignals(); }

int64_t MonotonicMillis() { return PosixMonotonicMillis(); }

bool HostFileHoldsData(const char* hostPath) {
  struct stat st;
  return ::stat(hostPath, &st) == 0 && !S_ISDIR(st.st_mode) && st.st_size > 0;
}

bool HostFileExists(const char* hostPath) {
  struct stat st;
  return ::stat(hostPath, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool HostFileDelete(const char* hostPath) { return ::unlink(hostPath) == 0; }

namespace {

// A path whose directory is named without links or dots.
std::string ResolvedPath(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash ? slash : 1);
  char resolved[PATH_MAX];
  if (!::realpath(dir.c_str(), resolved)) return hostPath;
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  return std::string(resolved) + "/" + hostPath.substr(slash + 1);
}

}  // namespace

bool HostSameFile(const char* hostPath, const char* listingName, bool listingIsHostPath) {
  std::string path = hostPath, otherPath = listingName;
  if (!listingIsHostPath && ResolveDosFile(listingName, &otherPath) != 0) return false;
  struct stat st, other;
  // Device and inode show one file behind links and different spellings; when either stat fails,
  // as for a file not yet created, the paths are compared with their directories resolved.
  if (::stat(path.c_str(), &st) == 0 && ::stat(otherPath.c_str(), &other) == 0)
    return st.st_dev == other.st_dev && st.st_ino == other.st_ino;
  return ResolvedPath(path) == ResolvedPath(otherPath);
}
