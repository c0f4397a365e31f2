// talvikon-report: the audits of a whole estate in one SQLite inventory and
// one HTML page.
#include <cstdio>

#include "estate/estate_options.h"
#include "estate/estate_run.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  estate::EstateOptions options;
  std::string problem;
  if (!estate::ParseEstateOptions(argc, argv, options, problem)) {
    std::fprintf(stderr,
                 "talvikon-report: %s\nTry 'talvikon-report --help' for more information.\n",
                 estate::Shown(problem).c_str());
    return 2;
  }
  if (options.help || options.version) {
    if (options.help)
      std::fputs(estate::EstateUsage(), stdout);
    else
      std::printf("talvikon-report %s\n", kProgramVersion);
    // A help text that could not be written is a failure, not a success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      std::fprintf(stderr, "talvikon-report: cannot write to standard output\n");
      return 1;
    }
    return 0;
  }
  return estate::RunEstateReport(options);
}
