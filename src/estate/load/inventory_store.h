// Writes the audits' rows into the inventory tables: each DOS path, piece of
// a host path, program and item stored once and referred to by number, each
// file row in listing order under its audit, and each audit's holdings (the
// files of each item it holds) and counts, tallied as its rows go by. Keeps
// bounded caches of the numbers already given. Used by the inventory loader,
// inside the run's one transaction.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "estate/base/batch_insert.h"
#include "estate/load/inventory_row.h"
#include "estate/load/program_cache.h"
#include "estate/base/sqlite_db.h"
#include "estate/base/text_table.h"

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
  // One file row, seq counting from 1 in listing order within the audit,
  // with its program's key and the key's hash (ProgramKey, KeyHash).
  void AddRow(long long audit, long long seq, const InventoryRow& row, std::string_view programKey,
              uint64_t keyHash);
  // Brings the cache's memory for a program soon to be looked up closer.
  void Prefetch(uint64_t keyHash, bool record) const { programs_.Prefetch(keyHash, record); }
  // The audit's holdings and counts, once all its rows are in.
  void FinishAudit(long long audit, long long files);

 private:
  ProgramIds ProgramOf(const InventoryRow& row, std::string_view key, uint64_t hash);
  long long Item(const InventoryRow& row);
  void Tally(long long audit, long long item, std::string_view drive);
  void FlushTally();

  Db& db_;
  Statement findAudit_, addAudit_;
  Statement findProduct_, findFileItem_, addItem_, findProgram_, addProgram_;
  Statement countHoldings_, setCounts_;
  TextTable dosPaths_, hostPrefixes_, hostDirs_;
  ProgramCache programs_;
  BatchInsert files_, holdings_;
  // The items of the rows since the audit last changed, written to the
  // holdings when it changes (rows of one audit usually come together).
  long long tallyAudit_ = -1;
  std::vector<long long> tally_;
  // The drives of the audits not yet finished.
  std::map<long long, std::set<std::string, std::less<>>> drives_;
  std::set<std::string, std::less<>>* tallyDrives_ = nullptr;
};

}  // namespace estate
