// One run of talvikon-report: opens the inventory, reads the licence file,
// loads every CSV file named in one transaction (kept only when every file
// loaded), writes the page and says on standard output what it did. Problems
// go to standard error, each naming its file (and line). Called by main;
// returns the exit status.
#pragma once
#include <string>
#include <string_view>

#include "estate/estate_options.h"

namespace estate {

int RunEstateReport(const EstateOptions& options);

// The text as it may be shown on a terminal: control characters as '?'.
std::string Shown(std::string_view text);

}  // namespace estate
