/*
 * Reads a CSV file record by record and stores its rows under their audits, an audit being one
 * pair of machine and stamp. The header is mapped first, since the column map decides whether
 * machine and stamp come from the rows or from the file itself. Rows then pass from the CSV reader
 * through the row reader to the audit look-up and on to the store, unless their audit is already
 * held. After the last row the audits are finished, and problems come back in the result with
 * their line.
 */
#include "estate/inventory_loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "estate/audit_time.h"
#include "estate/csv_reader.h"
#include "estate/inventory_row.h"

namespace estate {

namespace {

// rows counts the rows of skipped audits too, for the note about them; id stays 0 for those.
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
    if (last_ && last_->machine == machine && last_->auditedAt == auditedAt) return *last_;
    // The separator keeps pairs apart whose texts join alike: AB with C and A with BC would
    // otherwise share a key.
    key_.assign(machine).append(1, '\x1f').append(auditedAt);
    auto [at, added] = audits_.try_emplace(key_);
    last_ = &at->second;
    if (!added) return *last_;
    order_.push_back(last_);
    last_->machine = machine;
    last_->auditedAt = auditedAt;
    // The database is asked at a pair's first row in this file alone; later rows find the state in
    // the map, so an audit this file has just added is not taken for one held before.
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

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The machine and stamp of a file that lacks their columns, with notes.
void FallbackIdentity(const std::string& path, const ColumnMap& map, std::string& machine,
                      std::string& stamp, FileLoad& load) {
  if (!map.has(kMachine)) {
    machine = MachineOfFileName(path);
    load.notes.push_back("no machine column: the machine is taken from the file name, " + machine);
  }
  if (!map.has(kAuditedAt)) {
    stamp = FileTimeStamp(path).value_or("1970-01-01T00:00:00Z");
    load.notes.push_back("no audited_at column: the audit is dated by the file's time, " + stamp);
  }
}

bool Fail(FileLoad& load, long line, std::string error) {
  load.errorLine = line;
  load.error = std::move(error);
  return false;
}

}  // namespace

std::string MachineOfFileName(const std::string& path) {
  // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
  // name.
  std::string name = path.substr(path.find_last_of('/') + 1);
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::string tail;
  for (size_t i = name.size() >= 4 ? name.size() - 4 : 0; i < name.size(); ++i)
    tail += lower(name[i]);
  // PC1.CSV gives PC1, while a file named just .csv keeps its name rather than ending up empty.
  if (name.size() > 4 && tail == ".csv") name.resize(name.size() - 4);
  return name;
}

FileLoad InventoryLoader::Load(const std::string& path) {
  FileLoad load;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    Fail(load, 0, std::string("cannot be opened: ") + std::strerror(errno));
    return load;
  }
  CsvReader reader(file.get());
  CsvRecord record;
  InventoryRowReader rows;
  std::string error;
  // Next is false both at the end of the file and at a failure; failed() tells them apart.
  if (!reader.Next(record)) {
    if (reader.failed())
      Fail(load, reader.errorLine(), reader.error());
    else
      Fail(load, 0, "is empty: it has no header row");
    return load;
  }
  if (!rows.MapHeader(record, error)) {
    Fail(load, record.line, error);
    return load;
  }
  const ColumnMap& map = rows.map();
  std::string machine, stamp;
  FallbackIdentity(path, map, machine, stamp, load);
  const char* datedBy = map.has(kAuditedAt) ? "csv" : "file";
  FileAudits audits(store_, path);
  // A file that names its machine in a column but has no rows names none.
  if (!map.has(kMachine)) audits.Of(machine, stamp, datedBy);
  InventoryRow row;
  while (reader.Next(record)) {
    if (!rows.Read(record, row, error)) {
      Fail(load, record.line, error);
      break;
    }
    if (!map.has(kMachine)) row.text[kMachine] = machine;
    if (!map.has(kAuditedAt)) row.text[kAuditedAt] = stamp;
    AuditState& audit = audits.Of(row.text[kMachine], row.text[kAuditedAt], datedBy);
    // Counted before storing, as the count is also the row's number: the first row of an audit
    // gets 1.
    ++audit.rows;
    if (audit.skipped) {
      ++load.skippedRows;
      continue;
    }
    store_.AddRow(audit.id, audit.rows, row);
    ++load.rows;
  }
  if (reader.failed()) Fail(load, reader.errorLine(), reader.error());
  // Runs after an error too, so the audits begun get their holdings and counts for the rows stored
  // so far.
  audits.Finish(load);
  if (load.error.empty() && load.audits + load.skippedAudits == 0) load.notes.push_back("no rows");
  return load;
}

}  // namespace estate
