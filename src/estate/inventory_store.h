// Writes the audits' rows into the inventory tables: each DOS path, host
// directory, program and item stored once and referred to by number, each
// file row in listing order under its audit, and at an audit's end its
// holdings (the files of each item it holds) and its counts. Keeps bounded
// caches of the numbers already given. Used by the inventory loader, inside
// the run's one transaction.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "estate/inventory_row.h"
#include "estate/sqlite_db.h"

namespace estate {

struct AuditIdentity {
  std::string machine;
  std::string auditedAt;   // as the CSV file (or the file's time) gives it
  std::string auditedUtc;  // the same instant in UTC
  std::string datedBy;     // "csv" or "file"
  std::string source;      // the file it is loaded from
};

class InventoryStore {
 public:
  explicit InventoryStore(Db& db);

  // The audit's number and the file it was loaded from, when the database
  // holds it already.
  std::optional<std::pair<long long, std::string>> FindAudit(std::string_view machine,
                                                             std::string_view auditedAt);
  long long AddAudit(const AuditIdentity& audit);
  // One file row, seq counting from 1 in listing order within the audit.
  void AddRow(long long audit, long long seq, const InventoryRow& row);
  // The audit's holdings and counts, once all its rows are in.
  void FinishAudit(long long audit, long long files);

 private:
  using Cache = std::unordered_map<std::string, long long>;
  long long DosPath(std::string_view drive, std::string_view path);
  long long HostDir(std::string_view path);
  long long Program(const InventoryRow& row);
  long long Item(const InventoryRow& row);
  static long long Remember(Cache& cache, std::string key, long long id);

  Db& db_;
  Statement findAudit_, addAudit_;
  Statement findDosPath_, addDosPath_, findHostDir_, addHostDir_;
  Statement findProduct_, findFileItem_, addItem_, findProgram_, addProgram_;
  Statement addFile_, addHoldings_, setCounts_;
  Cache dosPaths_, hostDirs_, programs_;
  std::string key_;
};

}  // namespace estate
