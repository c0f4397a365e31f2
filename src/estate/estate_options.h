// The command line of talvikon-report: the options, their checks and the
// usage text. A problem is a usage error (exit status 2). Called by main.
#pragma once
#include <string>
#include <vector>

namespace estate {

struct EstateOptions {
  std::string db;        // the database file; "": a private one in memory
  std::string licences;  // the licence file, or ""
  std::string output = "report.html";
  bool outputNamed = false;    // -o given: an existing file is replaced
  std::string staleBefore;     // YYYY-MM-DD, or ""
  long long rows = 1000;       // rows of the programs and machines tables
  long long machineRows = -1;  // files shown for each machine; -1: as many as fit
  std::vector<std::string> csvFiles;
  bool help = false, version = false;
};

// False with the problem when the command line is not one the program takes.
bool ParseEstateOptions(int argc, char** argv, EstateOptions& options, std::string& problem);

const char* EstateUsage();

}  // namespace estate
