// The audit run without the screen: the answers come from the caller (the
// command line), nothing is read from the keyboard and nothing is drawn. The
// listing, its pages and summaries are those the interactive run writes with
// the same answers; progress goes to standard error while it is a terminal,
// the run totals to standard output, and a failed listing write ends in the
// fatal error report on standard error.
#pragma once
#include "state/run_state.h"

// One audit run after start-up (StartProgram) with the request's answers,
// each as its prompt would have accepted it; returns the exit status (0, or
// 1 when a part of a disk could not be read or a drive was not audited), or
// ends the program with status 1 when a file is refused or cannot be opened
// or a listing write fails.
int BatchAudit(const RunRequest& request);
