// The options the program takes and their parsing with getopt_long, apart
// from printing and exiting so the tests can call it. Used by command_line.cpp.
//
// To add an option: a field in CommandLine (src/platform/command_line.h), a
// row in kOptions and a case in ApplyOption (command_line.cpp); the usage
// text is made from kOptions.
#pragma once
#include <cstddef>

#include "platform/command_line.h"

// Fills *line from argv. False when the command line is unusable, with the
// problem, naming the option or argument as given, in problem (no program
// name, no newline).
bool ParseCommandLine(int argc, char** argv, CommandLine* line, char* problem, size_t problemSize);

// The usage text that --help prints, ending in a newline.
const char* UsageText();
