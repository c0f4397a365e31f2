// The program's command line, read once before anything else runs. On Linux
// src/platform/posix/command_line.cpp parses argv with getopt_long into
// `commandLine`, prints the usage text, the version or a usage error itself
// and ends the program when they ask it; the rest of the program only reads
// the record. Tests set its fields directly.
#pragma once

struct CommandLine {
  bool help;     // --help, -h: the usage text on standard output, status 0
  bool version;  // --version, -V: the name and version on standard output, status 0
  // The answers of the prompts, as given (argv's texts; nullptr when not
  // given). control/command_answers.cpp judges them as the fields would.
  const char* drive;        // --drive LETTER|all
  const char* displayMode;  // --display A|P|D|N
  char explode;             // --explode 'Y', --no-explode 'N', 0 when not given
  const char* machineId;    // --id TEXT
  const char* outputName;   // --output FILE
  bool overwrite;           // --overwrite: an existing listing (and CSV) is replaced
  bool append;              // --append: an existing listing (and CSV) is added to
  const char* drives;       // --drives MAP, in place of TALVIKON_DRIVES
  bool batch;               // --batch: no screen, no keys
  const char* csvName;      // --csv FILE
  bool hash;                // --hash: the CSV rows get the content digests
  const char* knownSource;  // --known SOURCE: and the known product (implies --hash)
  int operandCount;         // arguments that are not options (diskette images), in order
  char* const* operands;    // argv's own texts, which live as long as the program
};
extern CommandLine commandLine;

// Back to no options and no operands.
void ResetCommandLine();

// Parses argc/argv into `commandLine`. --help and --version end the program
// with status 0 after printing; an unknown option, a missing or unwanted
// value, or an argument that is not an image file is named on standard
// error and ends it with status 2. Returns only when the program is to run.
void PlatformReadCommandLine(int argc, char** argv);
