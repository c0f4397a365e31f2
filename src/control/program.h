// The program's entry and the loop of audit runs: start-up (DOS version,
// banner, video mode, screen), AuditRun until the operator declines another
// run, and the blank screen at the end.
#pragma once
#include <cstdint>

// The program entry; returns the exit status of a normal end (AuditStatus).
int ProgramMain();
// What every run of the program does first: the run state and the receivers
// of the walk's findings, the DOS version (DOS 1 is refused: messages and
// exit status 0) and the banner's version.
void StartProgram();
// One audit run: 0 when the operator wants another, 1 when not.
int16_t AuditRun();
