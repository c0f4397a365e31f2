// The estate report: one self-contained HTML page (its style and its small
// sorting script inline, nothing fetched) with the summary and the licence
// positions, the bar charts, the table of distinct programs and products,
// the machines and each machine's files. The tables are limited in rows, the
// totals always whole; every table reads without the charts and without the
// script, in a text browser too. Called by the run once the inventory is
// loaded.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "estate/page/licences.h"
#include "estate/base/sqlite_db.h"

namespace estate {

struct ReportSettings {
  std::string staleBefore;     // YYYY-MM-DD, or "": no machine is stale
  long long rows = 1000;       // rows of the programs and machines tables
  long long machineRows = -1;  // files shown for each machine; -1: as many as fit
  bool withLicences = false;   // a licence file was given
  std::vector<Licence> licences;
  std::string madeAt;  // the stamp the page gives as its making
};

// The files shown for each machine by default: up to 100 each, fewer when
// there are more than 200 machines, so that the machines' tables hold about
// 20,000 rows in all (a page a browser opens in seconds), at least 10 each.
long long DefaultMachineRows(long long machines);

// Writes the page to file; false when a write failed.
bool WriteReport(Db& db, const ReportSettings& settings, std::FILE* file);

}  // namespace estate
