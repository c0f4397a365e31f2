/*
 * Turns a listed row into numbers that point at shared rows, then inserts the file row that
 * carries them. A path, host directory or program is looked up in its cache, then in its table,
 * and inserted when neither has it. An item is looked up just when its program is new, and goes
 * straight to the table. FinishAudit counts from the file rows already stored, so it must follow
 * the audit's last AddRow. The cached look-ups build their keys in the shared key_, so an object
 * serves one call at a time.
 */
#include "estate/inventory_store.h"

#include "estate/audit_time.h"

namespace estate {

namespace {

// Each cache is emptied when it holds this many numbers: the database still
// has them, so a look-up there finds them again.
constexpr size_t kCacheEntries = 1 << 20;

// The program's columns, in the order its statements bind them.
constexpr Column kProgramColumns[] = {kName, kExtension, kSize,    kDate,    kTime,  kCrc32, kMd5,
                                      kSha1, kSha256,    kProduct, kVersion, kMaker, kMatch};

// The text of a host path up to its last separator, and the rest.
std::pair<std::string_view, std::string_view> SplitHostPath(std::string_view path) {
  // The separator stays with the directory: /mnt/c/RUN.EXE gives /mnt/c/ and RUN.EXE. A path with
  // neither kind of slash has an empty directory, which AddRow stores as NULL.
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return {{}, path};
  return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

// Binds ?1..?13 to the program's columns: the hashes and the product texts
// are NULL where the file has none.
void BindProgram(Statement& statement, const InventoryRow& row) {
  int index = 1;
  // The array's order is the parameters' order, so kCrc32, the sixth, is the first that may become
  // NULL. The size is bound as a number, not as its text.
  for (Column c : kProgramColumns) {
    if (c == kSize)
      statement.Bind(index, row.size);
    else
      statement.Bind(index, row.text[c], index > 5);
    ++index;
  }
}

}  // namespace

// The programs look-up compares ?6 to ?13 with IS, because these may be NULL and in SQL NULL =
// NULL is not true; with = a program lacking a hash would never be found in the table.
InventoryStore::InventoryStore(Db& db)
    : db_(db),
      findAudit_(db, "SELECT audit, source FROM audits WHERE machine = ?1 AND audited_at = ?2"),
      addAudit_(db,
                "INSERT INTO audits (machine, audited_at, audited_utc, dated_by, source, "
                "loaded_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)"),
      findDosPath_(db, "SELECT dos_path FROM dos_paths WHERE drive = ?1 AND path = ?2"),
      addDosPath_(db, "INSERT INTO dos_paths (drive, path) VALUES (?1, ?2)"),
      findHostDir_(db, "SELECT host_dir FROM host_dirs WHERE path = ?1"),
      addHostDir_(db, "INSERT INTO host_dirs (path) VALUES (?1)"),
      findProduct_(db, "SELECT item FROM items WHERE product = ?1"),
      findFileItem_(db,
                    "SELECT item FROM items WHERE product IS NULL AND name = ?1 AND "
                    "extension = ?2 AND size = ?3 AND date = ?4"),
      addItem_(db,
               "INSERT INTO items (product, name, extension, size, date) "
               "VALUES (?1, ?2, ?3, ?4, ?5)"),
      findProgram_(db,
                   "SELECT program FROM programs WHERE name = ?1 AND extension = ?2 AND "
                   "size = ?3 AND date = ?4 AND time = ?5 AND crc32 IS ?6 AND md5 IS ?7 AND "
                   "sha1 IS ?8 AND sha256 IS ?9 AND product IS ?10 AND version IS ?11 AND "
                   "maker IS ?12 AND match IS ?13"),
      addProgram_(db,
                  "INSERT INTO programs (name, extension, size, date, time, crc32, md5, sha1, "
                  "sha256, product, version, maker, match, item) VALUES (?1, ?2, ?3, ?4, ?5, "
                  "?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)"),
      addFile_(db,
               "INSERT INTO files (audit, seq, directory, archive, program, attributes, "
               "host_dir, host_name) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
      addHoldings_(db,
                   "INSERT INTO holdings (item, audit, copies) SELECT p.item, f.audit, count(*) "
                   "FROM files f JOIN programs p ON p.program = f.program WHERE f.audit = ?1 "
                   "GROUP BY p.item"),
      setCounts_(db,
                 "UPDATE audits SET files = ?2, programs = ?3, disks = (SELECT count(DISTINCT "
                 "d.drive) FROM "
                 "files f JOIN dos_paths d ON d.dos_path = f.directory WHERE f.audit = ?1) "
                 "WHERE audit = ?1") {}

// The key is taken by value, so key_ keeps its text when a caller passes it. Clearing comes before
// adding, so a cache never holds more than 1,048,576 entries.
long long InventoryStore::Remember(Cache& cache, std::string key, long long id) {
  if (cache.size() >= kCacheEntries) cache.clear();
  cache.emplace(std::move(key), id);
  return id;
}

std::optional<std::pair<long long, std::string>> InventoryStore::FindAudit(
    std::string_view machine, std::string_view auditedAt) {
  findAudit_.Bind(1, machine).Bind(2, auditedAt);
  if (!findAudit_.Step()) return {};
  // The source is copied out before the statement moves on, as SQLite keeps a column's text just
  // until the next step or reset.
  std::pair<long long, std::string> found{findAudit_.Integer(0), findAudit_.Text(1)};
  findAudit_.Run();
  return found;
}

long long InventoryStore::AddAudit(const AuditIdentity& audit) {
  addAudit_.Bind(1, audit.machine).Bind(2, audit.auditedAt).Bind(3, audit.auditedUtc);
  addAudit_.Bind(4, audit.datedBy).Bind(5, audit.source).Bind(6, NowStamp());
  addAudit_.Run();
  // Must be read before another insert on this connection, which would replace it.
  return sqlite3_last_insert_rowid(db_.handle());
}

long long InventoryStore::DosPath(std::string_view drive, std::string_view path) {
  key_.assign(drive).append(1, '\x1f').append(path);
  if (auto hit = dosPaths_.find(key_); hit != dosPaths_.end()) return hit->second;
  findDosPath_.Bind(1, drive).Bind(2, path);
  std::optional<long long> id = findDosPath_.OneInteger();
  if (!id) {
    addDosPath_.Bind(1, drive).Bind(2, path).Run();
    id = sqlite3_last_insert_rowid(db_.handle());
  }
  return Remember(dosPaths_, key_, *id);
}

long long InventoryStore::HostDir(std::string_view path) {
  key_.assign(path);
  if (auto hit = hostDirs_.find(key_); hit != hostDirs_.end()) return hit->second;
  findHostDir_.Bind(1, path);
  std::optional<long long> id = findHostDir_.OneInteger();
  if (!id) {
    addHostDir_.Bind(1, path).Run();
    id = sqlite3_last_insert_rowid(db_.handle());
  }
  return Remember(hostDirs_, key_, *id);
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

long long InventoryStore::Program(const InventoryRow& row) {
  key_.clear();
  // Every field is followed by a separator, empty ones too, so a text cannot slide into its
  // neighbour's place and make two programs look alike.
  for (Column c : kProgramColumns) key_.append(row.text[c]).append(1, '\x1f');
  if (auto hit = programs_.find(key_); hit != programs_.end()) return hit->second;
  BindProgram(findProgram_, row);
  std::optional<long long> id = findProgram_.OneInteger();
  if (!id) {
    BindProgram(addProgram_, row);
    // Item may insert a row of its own. It is called before Run, so the row number read next is
    // the program's and not the item's.
    addProgram_.Bind(14, Item(row)).Run();
    id = sqlite3_last_insert_rowid(db_.handle());
  }
  return Remember(programs_, key_, *id);
}

void InventoryStore::AddRow(long long audit, long long seq, const InventoryRow& row) {
  const std::string_view* t = row.text.data();
  long long directory = DosPath(t[kDrive], t[kDirectory]);
  long long program = Program(row);
  addFile_.Bind(1, audit).Bind(2, seq).Bind(3, directory);
  // An archive is numbered in the same table as the directories, under the file's drive; a row
  // that names no archive has NULL here.
  if (t[kArchive].empty())
    addFile_.BindNull(4);
  else
    addFile_.Bind(4, DosPath(t[kDrive], t[kArchive]));
  addFile_.Bind(5, program).Bind(6, t[kAttributes]);
  auto [hostDir, hostName] = SplitHostPath(t[kHostPath]);
  if (hostDir.empty())
    addFile_.BindNull(7);
  else
    addFile_.Bind(7, HostDir(hostDir));
  addFile_.Bind(8, hostName, true).Run();
}

void InventoryStore::FinishAudit(long long audit, long long files) {
  addHoldings_.Bind(1, audit).Run();
  // The number of holdings rows just inserted is the number of distinct items, and the next
  // statement would overwrite it. Five files of two programs that share a product give one item
  // with 5 copies, so 1 goes into the programs column and 5 into files.
  long long items = sqlite3_changes64(db_.handle());
  setCounts_.Bind(1, audit).Bind(2, files).Bind(3, items).Run();
}

}  // namespace estate
