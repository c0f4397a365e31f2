// What the report says about the estate, read from the inventory with SQL:
// the audits it covers (each machine's latest), the summary's numbers, the
// machines, the distinct programs and products with their holders, and one
// machine's files. Plain records, filled by the queries here and written out
// by the HTML report.
#pragma once
#include <string>
#include <vector>

#include "estate/base/sqlite_db.h"

namespace estate {

// Makes the temporary tables the other queries read: report_audits (each
// machine's latest audit) and item_counts (for each item in them, the
// machines and the files that hold it).
void SelectReportAudits(Db& db);

struct EstateSummary {
  long long machines = 0;             // one latest audit each
  long long audits = 0;               // every audit the database holds
  long long disks = 0;                // drives with programs listed, in the latest audits
  long long files = 0;                // program rows of the latest audits
  long long distinctPrograms = 0;     // items they hold
  std::string firstAudit, lastAudit;  // of the latest audits, as written
};
EstateSummary Summarise(Db& db);

struct MachineFacts {
  long long audit = 0;
  std::string machine, auditedAt;
  long long audits = 0, disks = 0, files = 0, programs = 0;
  bool stale = false;  // latest audit dated before the date given
};
// Every machine, by name; stale against staleBefore (YYYY-MM-DD, or "").
std::vector<MachineFacts> Machines(Db& db, const std::string& staleBefore);

struct ItemFacts {
  long long item = 0;
  std::string product;  // empty for a file of no known product
  std::string name, extension, date, maker, versions;
  long long size = -1;  // -1 for a product
  long long machines = 0, copies = 0;
  std::vector<std::string> holders;  // the first few machines, by name
  long long otherHolders = 0;
  std::string Label() const;  // the product, or NAME.EXT
};
// The items held by the most machines, at most limit of them, each with up
// to holderLimit of its holders named.
std::vector<ItemFacts> WidespreadItems(Db& db, long long limit, long long holderLimit);

struct FileFacts {
  std::string directory, name, extension, date, time, attributes, archive, product, version;
  long long size = 0;
};
// The audit's files in listing order, at most limit of them.
std::vector<FileFacts> FilesOf(Db& db, long long audit, long long limit);

}  // namespace estate
