#include "estate/load/inventory_store.h"

#include <algorithm>
#include <vector>

#include "estate/base/audit_time.h"

namespace estate {

namespace {

// Each cache is emptied when it holds this many numbers: the database still
// has them, so a look-up there finds them again.
constexpr size_t kDosPathEntries = 1 << 18;
constexpr size_t kHostPieceEntries = 1 << 16;
constexpr size_t kProgramEntries = 1 << 20;

struct HostPieces {
  std::string_view prefix, dir, name;
};

// A host path as the part above the directory's own DOS levels, those
// levels, and the file's name: "/srv/pc/c/" "util/" "x.exe" for C:\UTIL\.
// Machines laid out alike share the middle piece, and a machine's files the
// first. Any cut gives back the same path, so one that finds fewer levels
// than the DOS path has simply keeps more in the middle.
HostPieces SplitHostPath(std::string_view path, std::string_view dosDirectory) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return {{}, {}, path};
  std::string_view dir = path.substr(0, cut + 1);
  size_t levels = 0;
  for (char c : dosDirectory) levels += c == '\\';
  size_t at = cut;  // the separator that ends the prefix
  for (size_t level = 1; level < levels && at > 0; ++level) {
    at = dir.find_last_of("/\\", at - 1);
    if (at == std::string_view::npos) return {{}, dir, path.substr(cut + 1)};
  }
  return {dir.substr(0, at + 1), dir.substr(at + 1), path.substr(cut + 1)};
}

// Binds ?1..?13 to the program's columns: the hashes and the product texts
// are NULL where the file has none.
void BindProgram(Statement& statement, const InventoryRow& row) {
  int index = 1;
  for (Column c : kProgramColumns) {
    if (c == kSize)
      statement.Bind(index, row.size);
    else
      statement.Bind(index, row.text[c], index > 5);
    ++index;
  }
}

}  // namespace

InventoryStore::InventoryStore(Db& db)
    : db_(db),
      findAudit_(db, "SELECT audit, source FROM audits WHERE machine = ?1 AND audited_at = ?2"),
      addAudit_(db,
                "INSERT INTO audits (machine, audited_at, audited_utc, dated_by, source, "
                "loaded_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
      findProduct_(db, "SELECT item FROM items WHERE product = ?1"),
      findFileItem_(db,
                    "SELECT item FROM items WHERE product IS NULL AND name = ?1 AND "
                    "extension = ?2 AND size = ?3 AND date = ?4"),
      addItem_(db,
               "INSERT INTO items (product, name, extension, size, date) "
               "VALUES (?1, ?2, ?3, ?4, ?5)"),
      findProgram_(db,
                   "SELECT program, item FROM programs WHERE name = ?1 AND extension = ?2 AND "
                   "size = ?3 AND date = ?4 AND time = ?5 AND crc32 IS ?6 AND md5 IS ?7 AND "
                   "sha1 IS ?8 AND sha256 IS ?9 AND product IS ?10 AND version IS ?11 AND "
                   "maker IS ?12 AND match IS ?13"),
      addProgram_(db,
                  "INSERT INTO programs (name, extension, size, date, time, crc32, md5, sha1, "
                  "sha256, product, version, maker, match, item) VALUES (?1, ?2, ?3, ?4, ?5, "
                  "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"),
      countHoldings_(db, "SELECT count(*) FROM holdings WHERE audit = ?1"),
      setCounts_(db, "UPDATE audits SET files = ?2, programs = ?3, disks = ?4 WHERE audit = ?1"),
      dosPaths_(db, "dos_paths", "drive", "path", kDosPathEntries),
      hostPrefixes_(db, "host_prefixes", "path", nullptr, kHostPieceEntries),
      hostDirs_(db, "host_dirs", "path", nullptr, kHostPieceEntries),
      programs_(kProgramEntries),
      files_(db,
             "INSERT INTO files (audit, seq, directory, archive, program, attributes, "
             "host_prefix, host_dir, host_name)",
             9),
      // An audit whose rows come in several runs adds to what it holds.
      holdings_(db, "INSERT INTO holdings (audit, item, copies)", 3,
                "ON CONFLICT (audit, item) DO UPDATE SET copies = copies + excluded.copies") {
  programs_.set_complete(
      Statement(db, "SELECT NOT EXISTS (SELECT 1 FROM programs)").OneInteger().value_or(0) != 0);
}

std::optional<std::pair<long long, std::string>> InventoryStore::FindAudit(
    std::string_view machine, std::string_view auditedAt) {
  findAudit_.Bind(1, machine).Bind(2, auditedAt);
  if (!findAudit_.Step()) return {};
  std::pair<long long, std::string> found{findAudit_.Integer(0), findAudit_.Text(1)};
  findAudit_.Run();
  return found;
}

long long InventoryStore::AddAudit(const AuditIdentity& audit) {
  addAudit_.Bind(1, audit.machine).Bind(2, audit.auditedAt).Bind(3, audit.auditedUtc);
  std::string now = NowStamp();
  addAudit_.Bind(4, audit.datedBy).Bind(5, audit.source).Bind(6, now);
  addAudit_.Run();
  return sqlite3_last_insert_rowid(db_.handle());
}

// A known product is one item whatever its files; a file of no known
// product is an item by its name, extension, size and date.
long long InventoryStore::Item(const InventoryRow& row) {
  const std::string_view* t = row.text.data();
  std::optional<long long> id;
  if (!t[kProduct].empty()) {
    id = findProduct_.Bind(1, t[kProduct]).OneInteger();
  } else {
    findFileItem_.Bind(1, t[kName]).Bind(2, t[kExtension]).Bind(3, row.size).Bind(4, t[kDate]);
    id = findFileItem_.OneInteger();
  }
  if (id) return *id;
  if (!t[kProduct].empty()) {
    addItem_.Bind(1, t[kProduct]).BindNull(2).BindNull(3).BindNull(4).BindNull(5);
  } else {
    addItem_.BindNull(1).Bind(2, t[kName]).Bind(3, t[kExtension]).Bind(4, row.size);
    addItem_.Bind(5, t[kDate]);
  }
  addItem_.Run();
  return sqlite3_last_insert_rowid(db_.handle());
}

ProgramIds InventoryStore::ProgramOf(const InventoryRow& row, std::string_view key, uint64_t hash) {
  if (std::optional<ProgramIds> hit = programs_.Find(key, hash)) return *hit;
  ProgramIds found;
  // A cache that holds every program stored needs no look-up to be sure.
  if (!programs_.complete()) BindProgram(findProgram_, row);
  if (!programs_.complete() && findProgram_.Step()) {
    found = {findProgram_.Integer(0), findProgram_.Integer(1)};
    findProgram_.Run();
  } else {
    found.item = Item(row);
    BindProgram(addProgram_, row);
    addProgram_.Bind(14, found.item).Run();
    found.program = sqlite3_last_insert_rowid(db_.handle());
  }
  programs_.Add(key, hash, found);
  return found;
}

void InventoryStore::AddRow(long long audit, long long seq, const InventoryRow& row,
                            std::string_view programKey, uint64_t keyHash) {
  const std::string_view* t = row.text.data();
  long long directory = dosPaths_.Id(t[kDrive], t[kDirectory]);
  ProgramIds program = ProgramOf(row, programKey, keyHash);
  files_.Value(audit).Value(seq).Value(directory);
  if (t[kArchive].empty())
    files_.Null();
  else
    files_.Value(dosPaths_.Id(t[kDrive], t[kArchive]));
  files_.Value(program.program).Value(t[kAttributes]);
  HostPieces host = SplitHostPath(t[kHostPath], t[kDirectory]);
  files_.Value(hostPrefixes_.Id(host.prefix)).Value(hostDirs_.Id(host.dir)).Value(host.name);
  files_.EndRow();
  Tally(audit, program.item, t[kDrive]);
}

void InventoryStore::Tally(long long audit, long long item, std::string_view drive) {
  if (audit != tallyAudit_) {
    FlushTally();
    tallyAudit_ = audit;
    tallyDrives_ = &drives_[audit];
  }
  tally_.push_back(item);
  if (tallyDrives_->find(drive) == tallyDrives_->end()) tallyDrives_->emplace(drive);
}

// Written in the order of the holdings' key, after the rows already there.
void InventoryStore::FlushTally() {
  std::sort(tally_.begin(), tally_.end());
  for (size_t i = 0; i < tally_.size();) {
    size_t next = i + 1;
    while (next < tally_.size() && tally_[next] == tally_[i]) ++next;
    long long copies = static_cast<long long>(next - i);
    holdings_.Value(tallyAudit_).Value(tally_[i]).Value(copies).EndRow();
    i = next;
  }
  tally_.clear();
}

void InventoryStore::FinishAudit(long long audit, long long files) {
  if (audit == tallyAudit_) {
    FlushTally();
    tallyAudit_ = -1;
  }
  files_.Flush();
  holdings_.Flush();
  long long items = countHoldings_.Bind(1, audit).OneInteger().value_or(0);
  long long disks = static_cast<long long>(drives_[audit].size());
  drives_.erase(audit);
  setCounts_.Bind(1, audit).Bind(2, files).Bind(3, items).Bind(4, disks).Run();
}

}  // namespace estate
