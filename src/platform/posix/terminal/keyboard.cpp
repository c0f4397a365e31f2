// The keyboard: INT 16h Keyboard Read and DOS Character Input Without Echo
// on curses keys. Signals and resizes are handled while a key is awaited.
#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/posix/drive_backend.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal/key_map.h"
#include "platform/posix/terminal/terminal_internal.h"
#include "platform/screen_backend.h"

namespace {

constexpr int kWaitSliceMs = 100;  // how long one read waits before signals are checked
// A read that fails this many times in a row without waiting means the
// terminal has gone (end of input or hang-up).
constexpr int kDeadReadsLimit = 20;

uint8_t pendingScan;  // DOS 08h: the scan code after an AL of 0
bool scanPending;

// A read that came with an Esc but is a key of its own, kept for the next read.
struct CursesRead {
  int status;  // OK, KEY_CODE_YES or ERR
  wint_t code;
};
CursesRead heldRead{ERR, 0};

CursesRead ReadCurses() {
  if (heldRead.status != ERR) {
    CursesRead held = heldRead;
    heldRead.status = ERR;
    return held;
  }
  CursesRead read{ERR, 0};
  read.status = wget_wch(stdscr, &read.code);
  return read;
}

// Esc and a character that curses already holds (it came with the Esc) are
// one Alt key; anything else waits for the next read.
PcKey AltKeyAfterEscape() {
  if (heldRead.status != ERR) return {false, 0};
  wtimeout(stdscr, 0);
  CursesRead next{ERR, 0};
  next.status = wget_wch(stdscr, &next.code);
  wtimeout(stdscr, kWaitSliceMs);
  if (next.status == OK) {
    PcKey alt = MapAltKey(static_cast<uint32_t>(next.code));
    if (alt.isKey) return alt;
  }
  heldRead = next;
  return {false, 0};
}

// Ends the program as a hang-up would, rather than spinning on a dead input.
[[noreturn]] void InputGone() { PosixEndBySignal(SIGHUP); }

uint16_t ReadFromStandardInput() {
  unsigned char byte = 0;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &byte, 1);
    PosixActOnSignals();
  } while (n < 0 && errno == EINTR);
  if (n <= 0) InputGone();
  return MapCursesKey(false, byte).code;
}

uint16_t ReadFromCurses() {
  wtimeout(stdscr, kWaitSliceMs);
  int deadReads = 0;
  for (;;) {
    PosixActOnSignals();
    if (PosixTakeResize()) {
      RenderResize();
      RenderScreen(true);
    }
    int64_t before = PosixMonotonicMillis();
    CursesRead read = ReadCurses();
    int status = read.status;
    wint_t code = read.code;
    if (status == ERR) {
      bool waited = PosixMonotonicMillis() - before >= kWaitSliceMs / 2;
      deadReads = waited ? 0 : deadReads + 1;
      if (deadReads >= kDeadReadsLimit) InputGone();
      continue;
    }
    deadReads = 0;
    if (status == OK && code == 27) {
      PcKey alt = AltKeyAfterEscape();
      if (alt.isKey) return alt.code;
    }
    PcKey key = MapCursesKey(status == KEY_CODE_YES, static_cast<uint32_t>(code));
    if (key.isKey) return key.code;
    if (status == KEY_CODE_YES && code == KEY_RESIZE) {
      clear();
      RenderScreen(true);
    }
  }
}

}  // namespace

uint16_t BiosReadKeyboard() {
  ScreenBackendPresent(true);
  uint16_t key = terminal.open ? ReadFromCurses() : ReadFromStandardInput();
  // While the program waited, the operator may have changed the disks and images.
  DistrustDrives();
  return key;
}

uint8_t DosReadKeyNoEcho() {
  if (scanPending) {
    scanPending = false;
    return pendingScan;
  }
  uint16_t key = BiosReadKeyboard();
  uint8_t al = key & 0xFF;
  if (al == 0) {
    pendingScan = static_cast<uint8_t>(key >> 8);
    scanPending = true;
  }
  return al;
}
