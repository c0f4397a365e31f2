/*
 * Stores parsed rows in the inventory on the calling thread, while the parsers' threads read
 * ahead. For each file it takes batches in turn, finds a row's audit by machine and stamp, and
 * passes the row to the store unless that audit was held before. The first batch supplies the
 * column map and fallback identity; the last one ends the loop and may bring an error. Audits are
 * finished after that, and the result goes to the caller before the next file is begun.
 */
#include "estate/load/inventory_loader.h"

#include <memory>
#include <thread>
#include <unordered_map>

#include "estate/base/audit_time.h"
#include "estate/load/csv_parsers.h"
#include "estate/load/inventory_row.h"

namespace estate {

namespace {

struct AuditState {
  long long id = 0;
  bool skipped = false;
  long long rows = 0;
  std::string machine, auditedAt, heldFrom;
};

// The audits one file holds, in the order they first appear.
class FileAudits {
 public:
  FileAudits(InventoryStore& store, const std::string& path) : store_(store), path_(path) {}

  AuditState& Of(std::string_view machine, std::string_view auditedAt, const char* datedBy) {
    // Neighbouring rows of one audit stop here, without building a key or searching the map.
    if (last_ && last_->machine == machine && last_->auditedAt == auditedAt) return *last_;
    key_.assign(machine).append(1, '\x1f').append(auditedAt);
    auto [at, added] = audits_.try_emplace(key_);
    last_ = &at->second;
    if (!added) return *last_;
    // Kept apart from the map, whose order is unspecified, so that audits are finished and noted
    // as they first appeared.
    order_.push_back(last_);
    last_->machine = machine;
    last_->auditedAt = auditedAt;
    if (auto held = store_.FindAudit(machine, auditedAt)) {
      last_->skipped = true;
      last_->heldFrom = held->second;
    } else {
      AuditIdentity identity{last_->machine, last_->auditedAt, StampToUtc(auditedAt).value_or(""),
                             datedBy, path_};
      last_->id = store_.AddAudit(identity);
    }
    return *last_;
  }

  // Finishes the audits loaded and counts them into the result.
  void Finish(FileLoad& load) {
    for (AuditState* audit : order_) {
      if (!audit->skipped) {
        store_.FinishAudit(audit->id, audit->rows);
        ++load.audits;
        continue;
      }
      ++load.skippedAudits;
      load.notes.push_back("the audit of " + audit->machine + " at " + audit->auditedAt +
                           " is already loaded (from " + audit->heldFrom + "): its " +
                           std::to_string(audit->rows) +
                           (audit->rows == 1 ? " row is" : " rows are") + " not counted again");
    }
  }

 private:
  InventoryStore& store_;
  const std::string& path_;
  std::unordered_map<std::string, AuditState> audits_;  // nodes stay where they are
  std::vector<AuditState*> order_;
  AuditState* last_ = nullptr;
  std::string key_;
};

bool Fail(FileLoad& load, long line, std::string error) {
  load.errorLine = line;
  load.error = std::move(error);
  return false;
}

// A row's slot is asked for 8 rows ahead and its record 4 ahead: those of row 20 while rows 12 and
// 16 are stored. Nothing is fetched past the end of the batch.
constexpr size_t kSlotsAhead = 8;
constexpr size_t kRecordsAhead = 4;

// How many files are read at once beside the loading.
unsigned ReaderThreads() {
  // hardware_concurrency may give 0 when it cannot tell, which leads to one reader. Two cores give
  // 1, four give 3, and more still 3.
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 4 ? 3 : cores > 1 ? cores - 1 : 1;
}

}  // namespace

FileLoad InventoryLoader::LoadFrom(CsvParsers& parsers, size_t index, const std::string& path) {
  FileLoad load;
  std::unique_ptr<RowBatch> batch = parsers.Next(index);
  load.notes = batch->notes;
  if (!batch->mapped) {
    Fail(load, batch->errorLine, batch->error);
    return load;
  }
  // Copied, because batch is replaced in the loop and later batches leave these unset; the rows'
  // views into machine and stamp need them to last as well.
  const ColumnMap map = batch->map;
  const std::string machine = batch->machine, stamp = batch->stamp;
  const char* datedBy = map.has(kAuditedAt) ? "csv" : "file";
  FileAudits audits(store_, path);
  // A file that names its machine in a column but has no rows names none.
  if (!map.has(kMachine)) audits.Of(machine, stamp, datedBy);
  InventoryRow row;
  for (;;) {
    for (size_t i = 0; i < batch->rows(); ++i) {
      // The cache's slots and records of the rows ahead are fetched while
      // this one is stored: most of a look-up is waiting for memory.
      if (i + kSlotsAhead < batch->rows())
        store_.Prefetch(batch->keyHashes[i + kSlotsAhead], false);
      if (i + kRecordsAhead < batch->rows())
        store_.Prefetch(batch->keyHashes[i + kRecordsAhead], true);
      // The views point into this batch, so the row must be stored before the next batch replaces
      // it.
      batch->RowAt(i, row);
      if (!map.has(kMachine)) row.text[kMachine] = machine;
      if (!map.has(kAuditedAt)) row.text[kAuditedAt] = stamp;
      AuditState& audit = audits.Of(row.text[kMachine], row.text[kAuditedAt], datedBy);
      ++audit.rows;
      if (audit.skipped) {
        ++load.skippedRows;
        continue;
      }
      store_.AddRow(audit.id, audit.rows, row, batch->KeyAt(i), batch->keyHashes[i]);
      ++load.rows;
    }
    // Tested after the rows, so those ahead of an error are loaded too.
    if (batch->last) break;
    batch = parsers.Next(index);
  }
  if (!batch->error.empty()) Fail(load, batch->errorLine, batch->error);
  audits.Finish(load);
  if (load.error.empty() && load.audits + load.skippedAudits == 0) load.notes.push_back("no rows");
  return load;
}

void InventoryLoader::LoadFiles(const std::vector<std::string>& paths,
                                const std::function<void(size_t, const FileLoad&)>& loaded) {
  // One set of parsers serves all the paths, and a file that fails does not stop the files after
  // it from being loaded.
  CsvParsers parsers(paths, ReaderThreads());
  for (size_t i = 0; i < paths.size(); ++i) loaded(i, LoadFrom(parsers, i, paths[i]));
}

FileLoad InventoryLoader::Load(const std::string& path) {
  FileLoad load;
  LoadFiles({path}, [&](size_t, const FileLoad& one) { load = one; });
  return load;
}

}  // namespace estate
