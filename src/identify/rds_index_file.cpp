/*
 * Decides whether an SQLite index file matches a given stamp and, when it does not, builds a new
 * file and renames it into place. MakeIndexCurrent locks the file, lets IndexStateOf classify it
 * under that lock, and calls Rebuild only for a replaceable one. The lock sits on the old file
 * while the build writes through a second connection to another name, so the two do not block each
 * other. The stamp is committed in the same transaction as the tables, which ties it to a finished
 * build.
 */
#include "identify/rds_index_file.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

void Notice(const IndexBuild& build, const std::string& text) {
  if (build.options.notice) build.options.notice(text);
}

struct Waiting {
  const IndexBuild* build;
  bool told = false;
};

// SQLite calls this whenever the lock is taken. Returning 1 makes it try again, so the wait has no
// time limit; the sleep spaces the tries 100 ms apart.
int WaitForBuilder(void* context, int) {
  auto* waiting = static_cast<Waiting*>(context);
  if (!waiting->told)
    Notice(*waiting->build, "talvikon: waiting for another audit to finish the index " +
                                waiting->build->indexPath + "\n");
  waiting->told = true;
  Sqlite().sleep(100);
  return 1;
}

// The file holds tables of no index of ours: it is someone else's.
bool HoldsForeignTables(sqlite3* db) {
  // Doubt counts as foreign: if the query cannot be prepared or gives no row, the answer is true
  // and the file is not replaced.
  SqliteStatement tables;
  std::string ignored;
  if (!tables.Prepare(db,
                      "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name NOT IN"
                      " ('FILE', 'PKG', 'MFG', 'talvikon_index')",
                      &ignored))
    return true;
  return tables.Step() != SQLITE_ROW || tables.Int(0) > 0;
}

// Decimal megabytes with one place: 2949120 bytes gives "2.9 MB".
std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// The whole index into a new file. No journal: the file is new and thrown
// away on failure. The page cache and the sorter's threads speed up the
// sorts that make the indexes.
bool BuildInto(const std::string& path, const IndexBuild& build, RdsBuildCounts* counts,
               std::string* error) {
  sqlite3* raw = nullptr;
  int status =
      Sqlite().open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Takes ownership before the status is checked, because a failed open usually still yields a
  // handle that has to be closed and that holds the message.
  SqliteDb db(raw);
  if (status != SQLITE_OK) {
    *error = SqliteMessage(raw);
    return false;
  }
  SqliteStatement stamp;
  bool built = SqliteExec(db.get(),
                          "PRAGMA journal_mode = OFF; PRAGMA synchronous = FULL;"
                          " PRAGMA cache_size = -262144; PRAGMA threads = 4; BEGIN;"
                          " CREATE TABLE talvikon_index(key TEXT PRIMARY KEY, value TEXT);",
                          error) &&
               BuildRdsIndex(db.get(), build.files, counts, error) &&
               stamp.Prepare(db.get(), "INSERT INTO talvikon_index VALUES ('stamp', ?1)", error);
  if (built) {
    stamp.BindText(1, build.stamp);
    built = stamp.Step() == SQLITE_DONE;
    // Read before Clear, since a later call on the connection may replace the message.
    if (!built) *error = SqliteMessage(db.get());
    stamp.Clear();
  }
  return built && SqliteExec(db.get(), "COMMIT", error);
}

// Files of builds that did not finish; only the lock's holder builds.
void RemoveUnfinished(const IndexBuild& build) {
  std::error_code code;
  // For an index named "a.db" the prefix is "a.db.building-", and rfind at position 0 tests that a
  // name starts with it. The index itself lacks the suffix and is kept.
  const std::string prefix = fs::path(build.indexPath).filename().string() + ".building-";
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(build.indexPath).parent_path(), code))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) fs::remove(entry.path(), code);
}

bool Rebuild(const IndexBuild& build, std::string* error) {
  RemoveUnfinished(build);
  std::error_code code;
  // Beside the index, so that the rename stays within one file system.
  const std::string fresh = build.indexPath + ".building-" + std::to_string(std::random_device()());
  Notice(build, "talvikon: indexing the RDS 2.x folder " + build.folder + " (NSRLFile.txt " +
                    Megabytes(fs::file_size(build.files.files, code)) + ") into " +
                    build.indexPath + ", kept for later audits...");
  auto start = std::chrono::steady_clock::now();
  RdsBuildCounts counts;
  bool built = BuildInto(fresh, build, &counts, error);
  // BuildInto has closed its connection by now, so the file is complete when it takes the index's
  // name. A successful rename also clears any error file_size left in code.
  if (built) fs::rename(fresh, build.indexPath, code);
  if (built && code) *error = code.message();
  if (!built || code) {
    fs::remove(fresh, code);
    Notice(build, " failed\n");
    *error = build.indexPath + ": the index cannot be built: " + *error;
    return false;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char tail[160];
  // Ends the line that the first notice left open, hence the leading space.
  std::snprintf(tail, sizeof tail, " %llu files, %s, %.1f s",
                static_cast<unsigned long long>(counts.files),
                Megabytes(fs::file_size(build.indexPath, code)).c_str(), seconds);
  std::string line = tail;
  if (counts.skipped)
    line += "; " + std::to_string(counts.skipped) + " lines that are not rows left out";
  Notice(build, line + "\n");
  return true;
}

}  // namespace

IndexState IndexStateOf(const IndexBuild& build, SqliteDb* open, std::string* error) {
  std::error_code code;
  if (!fs::exists(build.indexPath, code)) return IndexState::kReplaceable;
  // Opened as immutable it takes no locks, so the write lock MakeIndexCurrent holds does not stand
  // in the way.
  SqliteDb db = OpenSqliteReadOnly(build.indexPath, true, error);
  if (!db) return IndexState::kUnreadable;
  SqliteStatement read;
  // SQLite reads the file only when first needed, so one that is not a database shows up here and
  // not at the open.
  if (!read.Prepare(db.get(), "SELECT value FROM talvikon_index WHERE key = 'stamp'", error)) {
    int status = Sqlite().errcode(db.get());
    if (status == SQLITE_NOTADB) return IndexState::kForeign;
    // A missing table gives SQLITE_ERROR. Other codes do not tell whose file it is, so it is not
    // offered for replacement.
    if (status != SQLITE_ERROR) return IndexState::kUnreadable;
    error->clear();  // no such table: an empty file, or someone else's
    return HoldsForeignTables(db.get()) ? IndexState::kForeign : IndexState::kReplaceable;
  }
  int status = read.Step();
  if (status != SQLITE_ROW && status != SQLITE_DONE) {
    *error = SqliteMessage(db.get());
    return IndexState::kUnreadable;
  }
  bool current = status == SQLITE_ROW && read.Text(0) == build.stamp;
  read.Clear();
  if (current && open) *open = std::move(db);
  return current ? IndexState::kCurrent : IndexState::kReplaceable;
}

bool MakeIndexCurrent(const IndexBuild& build, std::string* error) {
  sqlite3* raw = nullptr;
  // Creates the file when it is missing, so that there is something to lock.
  int status = Sqlite().open_v2(build.indexPath.c_str(), &raw,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteDb lock(raw);
  Waiting waiting{&build};
  if (status == SQLITE_OK) Sqlite().busy_handler(lock.get(), WaitForBuilder, &waiting);
  std::string why;
  if (status != SQLITE_OK || !SqliteExec(lock.get(), "BEGIN IMMEDIATE", &why)) {
    *error = build.indexPath + ": the index cannot be made there: " + SqliteMessage(raw);
    return false;
  }
  bool ok = true;
  // Looks the path up afresh: the lock belongs to the file opened above, which another builder's
  // rename may have replaced during the wait.
  switch (IndexStateOf(build, nullptr, &why)) {
    case IndexState::kCurrent:
      break;  // another audit built it while this one waited
    case IndexState::kReplaceable:
      ok = Rebuild(build, error);
      break;
    case IndexState::kForeign:
      *error = build.indexPath + ": not an index this program made; it is left as it is";
      ok = false;
      break;
    case IndexState::kUnreadable:
      *error = build.indexPath + ": " + why;
      ok = false;
      break;
  }
  // Nothing was written through this connection; the rollback only releases the lock, after the
  // new file is in place.
  SqliteExec(lock.get(), "ROLLBACK", &why);
  // The empty file the lock made, when no index came of it.
  std::error_code code;
  if (!ok && fs::file_size(build.indexPath, code) == 0 && !code) fs::remove(build.indexPath, code);
  return ok;
}
