// The diskette series' one platform call. On a PC the operator changes the
// diskette by hand and DOS needs no word of it; on Linux, where the series
// can be disk images named on the command line, this is when image N goes
// into the drive. Called by the audit run after the key at "Place diskette
// #N in drive X:".
#pragma once

// Drive 1 = A:, 2 = B:; diskNumber counts from 1.
void DosDisketteInserted(int drive, int diskNumber);
