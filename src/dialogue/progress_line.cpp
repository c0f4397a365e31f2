#include "dialogue/progress_line.h"

#include <cstring>

#include "dialogue/screen_entry.h"
#include "platform/host.h"
#include "state/run_state.h"

namespace {

constexpr int64_t kIntervalMs = 100;     // at most ten drawings a second
constexpr int kProgressCapacity = 1024;  // wider terminals see the first 1023 columns

struct ProgressLine {
  bool active;  // standard error is a terminal
  bool drawnOnce;
  int64_t lastDrawn;
  int shownLength;  // columns the line holds on the terminal now
  char directory[kProgressCapacity];
};
ProgressLine progress;

// A byte the terminal shows as one column: printable ASCII. DOS names are
// ASCII; anything else (a control byte, a CP437 letter) shows as '?'.
char Showable(char c) {
  unsigned char b = static_cast<unsigned char>(c);
  return b >= 0x20 && b < 0x7F ? c : '?';
}

void Draw() {
  char text[kProgressCapacity + 1];
  char counts[kProgressCapacity];
  FormatRunningCounts(counts, sizeof counts);
  int columns = ErrorStreamColumns() - 1;  // the last column would wrap on some terminals
  if (columns > kProgressCapacity - 1) columns = kProgressCapacity - 1;
  int length = 0;
  text[length++] = '\r';
  auto add = [&](const char* part) {
    for (; *part && length - 1 < columns; ++part) text[length++] = Showable(*part);
  };
  add(counts);
  add("  ");
  add(progress.directory);
  int shown = length - 1;
  // Blanks over what is left of a longer line before it.
  while (length - 1 < progress.shownLength && length - 1 < columns) text[length++] = ' ';
  ErrorStreamWrite(text, static_cast<size_t>(length));
  progress.shownLength = shown;
}

void DrawWhenDue() {
  if (!progress.active) return;
  int64_t now = MonotonicMillis();
  if (progress.drawnOnce && now - progress.lastDrawn < kIntervalMs) return;
  progress.drawnOnce = true;
  progress.lastDrawn = now;
  Draw();
}

}  // namespace

void ProgressStart() {
  progress = {};
  progress.active = ErrorStreamIsTerminal();
}

void ProgressDirectory(const char* path) {
  ActOnPendingSignals();  // between files: the listing holds whole lines
  if (!progress.active) return;
  size_t length = strnlen(path, sizeof progress.directory - 1);
  std::memcpy(progress.directory, path, length);
  progress.directory[length] = '\0';
  DrawWhenDue();
}

void ProgressCounts() {
  ActOnPendingSignals();
  DrawWhenDue();
}

void ProgressEnd() {
  if (progress.active) ErrorStreamClearLine();
  progress.shownLength = 0;
}
