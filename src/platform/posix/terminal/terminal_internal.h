// What the terminal side of the Linux platform layer shares between its
// files: the screen (terminal.cpp, render.cpp), the keyboard (keyboard.cpp),
// console text (console.cpp), signals and exit (process.cpp) and the clock
// (clock.cpp). Not for the program's logic.
#pragma once
#include <cstdint>

#include "platform/posix/terminal/cell_look.h"

// terminal.cpp: the state of the curses screen.
struct TerminalState {
  bool open;            // curses owns the terminal
  bool started;         // curses was set up once (it is resumed on reopen)
  bool utf8;            // the locale's character set is UTF-8
  ColourDepth depth;    // how attributes are drawn
  bool bellPending;     // a BEL was written while the screen was open
  int64_t lastPresent;  // monotonic milliseconds of the last drawing
};
extern TerminalState terminal;

// terminal.cpp: sounds a pending bell now.
void TerminalSoundBell();

// render.cpp: copies the cell array to curses and refreshes; full redraws
// every cell (after a resize or a mode set).
void RenderScreen(bool full);
// render.cpp: takes the terminal's real size after SIGWINCH.
void RenderResize();

// process.cpp: closes files, gives the terminal back and ends the program
// by the signal, so the exit status shows it.
[[noreturn]] void PosixEndBySignal(int signalNumber);
// process.cpp: true once after each SIGWINCH.
bool PosixTakeResize();
