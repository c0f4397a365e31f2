// Loads the audits' CSV files into the inventory: per-machine files and the
// joined files of many machines, in the format of any version of talvikon
// --csv. One audit is one machine and audited_at pair; an audit the database
// already holds (from an earlier run, or an earlier file of this one) is not
// loaded again. A file without a machine column is one machine's, named by
// the file (its name less .csv); one without audited_at is dated by its
// modification time. Called by the run for each file named.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "estate/load/csv_parsers.h"
#include "estate/load/inventory_store.h"
#include "estate/base/sqlite_db.h"

namespace estate {

struct FileLoad {
  long long rows = 0;              // rows loaded
  long long skippedRows = 0;       // rows of audits already held
  int audits = 0;                  // audits loaded
  int skippedAudits = 0;           // audits already held
  std::vector<std::string> notes;  // for the user: what was taken or passed over
  std::string error;               // empty when the whole file loaded
  long errorLine = 0;              // where it went wrong; 0: the file as a whole
};

class InventoryLoader {
 public:
  explicit InventoryLoader(Db& db) : store_(db) {}
  // Loads the files in their order, read a few at a time on threads of
  // their own, telling loaded what became of each as it is done. At an
  // error the rows before it stay in the transaction; the caller decides
  // what becomes of them.
  void LoadFiles(const std::vector<std::string>& paths,
                 const std::function<void(size_t, const FileLoad&)>& loaded);
  FileLoad Load(const std::string& path);

 private:
  FileLoad LoadFrom(CsvParsers& parsers, size_t index, const std::string& path);
  InventoryStore store_;
};

}  // namespace estate
