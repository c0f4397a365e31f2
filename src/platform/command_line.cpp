/*
 * Holds the shared option record; resetting zeroes it, pointers becoming null.
 */
#include "platform/command_line.h"

CommandLine commandLine;

void ResetCommandLine() { commandLine = CommandLine{}; }
