// The steps an audit run takes with the answers given, shared by the
// interactive run (audit_run.cpp) and the run without the screen
// (batch_run.cpp): the clock, the scan of the hard disks, the walk of one
// diskette and the texts of the run totals.
#pragma once
#include <cstdint>

#include "state/run_state.h"

constexpr int kRunTotalsLines = 12;

// Files the command line names (host paths; the listing's offered name is a
// DOS name): a name that holds something is never touched unless the
// request says what to do with it (message on standard error, exit status
// 1); "" names no file.
void CheckExistingFile(const char* name, bool hostPath, ExistingFile existing);
// A CSV file to be added to must have the columns of this run's rows
// (message on standard error, exit status 1).
void CheckCsvColumns(const RunRequest& request);
const char* FileMode(ExistingFile existing);  // "ab" to append, else "wb"
// Whether a file of that name is there at all (hidden and system files
// too, of any size); the name is a host path when hostPath is set.
bool FileFound(const char* name, bool hostPath);
// Deletes a file the run created but is not going to write after all: only
// while it is empty, so nothing anybody wrote is lost.
void RemoveIfEmpty(const char* name, bool hostPath);
// Names the file, errorNumber and the host's reason on standard error and
// ends with status 1 (a file locked by another run is named as such).
[[noreturn]] void EndOnOpenFailure(const char* name);
// The CSV companion the request names, if any, opened and its header
// written; CheckExistingFile has passed it. False when it could not be,
// after naming what failed on standard error.
bool OpenCsvCompanion(const RunRequest& request);

// Hundredths of a second since midnight.
int32_t ClockNow();
// The run's clock starts: its moment is noted for the CSV rows, and the time
// returned (ClockNow) is what the elapsed time is counted from.
int32_t StartRunClock();
// Diskette mode: the drive answer is A: or B:.
bool DisketteMode();
// The run's first page and the MachineSnapshot.
void StartListing();
// Hard-disk mode: ScanDrive for the drive named, or for every local fixed
// one; a run that scans none says so on standard error.
void ScanHardDisks();
// The exit status of a normal end: 1 when the runs named a part of a disk
// they could not read or a drive they did not audit (scan/unreadable_parts.h),
// 0 when they audited everything they were to.
int AuditStatus();
// One diskette, counted in diskNumber by the caller: the drive's tree walked.
void WalkDiskette();
// The 12 texts of the run totals, the elapsed time since startTime among
// them; the first and the last are the blank lines at the window's edges.
void FormatRunTotals(int32_t startTime, char (&texts)[kRunTotalsLines][kLineCapacity]);
