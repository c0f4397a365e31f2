// Start and end of the program on Linux: the host services are prepared,
// SIGINT, SIGQUIT, SIGTERM and SIGHUP are noted and acted on at the next
// drawing or key wait (so the listing keeps whole lines), and every way out
// gives the terminal back.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/command_line.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/posix/containers/container_image.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/terminal/terminal_internal.h"
#include "platform/program_end.h"

namespace {

volatile sig_atomic_t pendingSignal;
volatile sig_atomic_t resizePending;

void OnEndingSignal(int signalNumber) { pendingSignal = signalNumber; }
void OnResize(int) { resizePending = 1; }

// No SA_RESTART: a blocked read returns so the signal is seen at once.
void Install(int signalNumber, void (*handler)(int), bool keepIgnored) {
  struct sigaction action {};
  struct sigaction old {};
  sigaction(signalNumber, nullptr, &old);
  if (keepIgnored && old.sa_handler == SIG_IGN) return;  // started with nohup
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(signalNumber, &action, nullptr);
}

void GiveBackAtExit() {
  PosixRestoreTerminal();
  PosixFlushConsole();
}

}  // namespace

void PlatformStart() {
  PosixGuardStandardStreams();
  PosixLoadDriveMap();
  PosixStartDisketteSeries();
  if (!commandLine.batch) PosixRequireTerminal();  // a run without the screen needs none
  // The user's locale for what the program takes from it: the characters
  // (the terminal's encoding, curses) and the system's messages. Figures,
  // dates and orders are the DOS program's own, in every locale; loading the
  // other categories was a tenth of a diskette audit's start.
  std::setlocale(LC_CTYPE, "");
  std::setlocale(LC_MESSAGES, "");
  Install(SIGINT, OnEndingSignal, true);
  Install(SIGQUIT, OnEndingSignal, true);
  Install(SIGTERM, OnEndingSignal, false);
  Install(SIGHUP, OnEndingSignal, true);
  // Ours rather than curses' handler: the resize is taken at the next drawing.
  Install(SIGWINCH, OnResize, false);
  // A reader process that is stopped or hangs holds no run that a signal ends.
  ActOnSignalsWhileReading(PosixActOnSignals);
  // A listing on a pipe whose reader left must fail its write (and reach the
  // fatal error report), not kill the program with the terminal still raw.
  ::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) is a full disk to the program: the write
  // fails with EFBIG and the fatal error report follows, with whole lines.
  ::signal(SIGXFSZ, SIG_IGN);
  std::atexit(GiveBackAtExit);
}

void PosixActOnSignals() {
  if (pendingSignal) PosixEndBySignal(pendingSignal);
}

bool PosixTakeResize() {
  if (!resizePending) return false;
  resizePending = 0;
  return true;
}

void PosixEndBySignal(int signalNumber) {
  pendingSignal = 0;  // what follows may wait on a write again: not twice
  RunAtEnd();
  EndAllContainerReaders();
  PosixCloseAllFiles();
  PosixRestoreTerminal();
  ErrorStreamClearLine();  // a batch run's progress line
  PosixFlushConsole();
  std::fflush(stdout);
  // Ctrl-\ ends the program like Ctrl-C; the terminal is already given
  // back, so a core of what is left would only litter the directory (or the
  // host's crash collector, which the size limit alone does not stop).
  if (signalNumber == SIGQUIT) {
    struct rlimit none {};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);
  }
  signal(signalNumber, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, signalNumber);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  raise(signalNumber);
  _exit(128 + signalNumber);
}

void DosExit(int status) {
  RunAtEnd();
  PosixCloseAllFiles();
  PosixRestoreTerminal();
  PosixFlushConsole();
  // A signal that cut a write of the totals short ends the run as the signal.
  PosixActOnSignals();
  std::exit(PosixCheckStandardOutput(status));
}
