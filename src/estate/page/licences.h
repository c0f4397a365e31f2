// Licence positions: the licence file (CSV, product,seats) and, for each
// licensed product, the machines whose latest audit holds it against the
// seats held. A licence's product is matched, ignoring ASCII case, against
// the product column where the inventory knows a file's product, and against
// the file's NAME.EXT where it does not. Called by the run (the file) and by
// the report's summary (the positions).
#pragma once
#include <string>
#include <vector>

#include "estate/base/sqlite_db.h"

namespace estate {

struct Licence {
  std::string product;
  long long seats = 0;
};

// Reads the file: a header row "product,seats" (other columns passed over),
// or rows of just those two fields without one. A product on several rows
// holds the sum of their seats. False with the problem and its line (0: the
// file as a whole).
bool ReadLicences(const std::string& path, std::vector<Licence>& licences, std::string& error,
                  long& line);

struct LicencePosition {
  std::string product;
  long long seats = 0;
  long long machines = 0;  // latest audits holding at least one matching file
  long long files = 0;     // the matching files in them
  long long over() const { return machines > seats ? machines - seats : 0; }
};

// The positions, in the licence file's order, over the audits the report
// covers (the temporary table report_audits).
std::vector<LicencePosition> LicencePositions(Db& db, const std::vector<Licence>& licences);

}  // namespace estate
