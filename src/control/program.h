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
// What the operator answers at the end of a run.
enum class AfterRun : uint8_t { kRunAgain, kLeave };
// One audit run, and whether the operator wants another.
AfterRun AuditRun();
