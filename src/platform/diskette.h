// The diskette series' platform calls. On a PC the operator changes the
// diskette by hand and DOS needs no word of it; on Linux, where the series
// can be disk images named on the command line, this is when image N goes
// into the drive. Called by the audit run after the key at "Place diskette
// #N in drive X:", and by the run without the screen for each diskette.
#pragma once

// Drive 1 = A:, 2 = B:; diskNumber counts from 1.
void DosDisketteInserted(int drive, int diskNumber);

// How many diskettes the platform holds ready (the images named on the
// command line); 0 when an operator changes them by hand.
int DosDisketteSeriesLength();
