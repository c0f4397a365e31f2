// The audit run without the screen: the answers come from the caller (the
// command line), nothing is read from the keyboard and nothing is drawn. The
// listing, its pages and summaries are those the interactive run writes with
// the same answers; progress goes to standard error while it is a terminal,
// the run totals to standard output, and a failed listing write ends in the
// fatal error report on standard error.
#pragma once
#include "control/run_state.h"

// What to do with a listing (or CSV file) that already holds something.
enum class ExistingFile : uint8_t { kRefuse, kOverwrite, kAppend };

struct BatchRequest {
  // drive ("" or "C:"), displayMode, explodeArchives, machineId, outputName,
  // each as its prompt would have accepted it.
  RunOptions answers;
  ExistingFile existing;
  char csvName[kPathCapacity];  // "" for no CSV companion
};

// One audit run from the program's start; returns the exit status (0), or
// ends the program with status 1 when a file is refused or cannot be opened
// or a listing write fails.
int BatchAudit(const BatchRequest& request);
