#include "identify/rds_folder.h"

#include <zlib.h>

#include <chrono>
#include <filesystem>

#include "identify/known_text.h"
#include "identify/rds_database.h"
#include "identify/rds_index_build.h"
#include "identify/sqlite_db.h"

namespace fs = std::filesystem;

namespace {

// Changes when the index's tables change shape: an older index is rebuilt.
constexpr char kIndexFormat[] = "talvikon RDS 2.x index 1";

std::string FindInFolder(const std::string& folder, const char* name) {
  std::error_code code;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, code)) {
    std::string found = entry.path().filename().string();
    if (SameDosName(found, name)) return entry.path().string();
  }
  return "";
}

std::string CanonicalFolder(const std::string& folder) {
  std::error_code code;
  fs::path canonical = fs::canonical(folder, code);
  return code ? fs::absolute(folder, code).lexically_normal().string() : canonical.string();
}

// What the index was built from: the format, the folder and each file's
// size and modification time.
std::string FolderStamp(const std::string& canonical, const RdsFolderFiles& files) {
  std::string stamp = std::string(kIndexFormat) + "\n" + canonical + "\n";
  for (const std::string* path : {&files.files, &files.products, &files.makers}) {
    std::error_code code;
    auto size = fs::file_size(*path, code);
    auto time = fs::last_write_time(*path, code);
    stamp += fs::path(*path).filename().string() + " " + std::to_string(size) + " " +
             std::to_string(time.time_since_epoch().count()) + "\n";
  }
  return stamp;
}

struct Waiting {
  const OpenOptions* options;
  std::string path;
  bool told = false;
};

// Another audit holds the index while it builds it: wait for it, saying so once.
int WaitForBuilder(void* context, int) {
  auto* waiting = static_cast<Waiting*>(context);
  if (!waiting->told && waiting->options->notice)
    waiting->options->notice("talvikon: waiting for another audit to finish the index " +
                             waiting->path + "\n");
  waiting->told = true;
  sqlite3_sleep(100);
  return 1;
}

// SQLITE_OK when the index holds this stamp, SQLITE_EMPTY when it does not
// (or holds nothing yet), another code when it cannot be read.
int StampState(sqlite3* db, const std::string& stamp) {
  SqliteStatement read;
  std::string ignored;
  if (!read.Prepare(db, "SELECT value FROM talvikon_index WHERE key = 'stamp'", &ignored))
    return sqlite3_errcode(db) == SQLITE_ERROR ? SQLITE_EMPTY : sqlite3_errcode(db);
  int status = read.Step();
  if (status == SQLITE_ROW) return read.Text(0) == stamp ? SQLITE_OK : SQLITE_EMPTY;
  return status == SQLITE_DONE ? SQLITE_EMPTY : status;
}

// The file holds tables of no index of ours: it is someone else's.
bool HoldsForeignTables(sqlite3* db) {
  SqliteStatement tables;
  std::string ignored;
  if (!tables.Prepare(db,
                      "SELECT COUNT(*) FROM sqlite_schema WHERE type = 'table' AND name NOT IN"
                      " ('FILE', 'PKG', 'MFG', 'talvikon_index')",
                      &ignored))
    return true;
  return tables.Step() != SQLITE_ROW || tables.Int(0) > 0;
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

struct Build {
  const std::string& folder;
  const std::string& indexPath;
  const RdsFolderFiles& files;
  const std::string& stamp;
  const OpenOptions& options;
};

bool BuildLocked(sqlite3* db, const Build& build, std::string* error) {
  auto notice = [&](const std::string& text) {
    if (build.options.notice) build.options.notice(text);
  };
  std::error_code code;
  notice("talvikon: indexing the RDS 2.x folder " + build.folder + " (NSRLFile.txt " +
         Megabytes(fs::file_size(build.files.files, code)) + ") into " + build.indexPath +
         ", kept for later audits...");
  auto start = std::chrono::steady_clock::now();
  RdsBuildCounts counts;
  SqliteStatement stamp;
  bool built =
      SqliteExec(db, "CREATE TABLE IF NOT EXISTS talvikon_index(key TEXT PRIMARY KEY, value TEXT)",
                 error) &&
      BuildRdsIndex(db, build.files, &counts, error) &&
      stamp.Prepare(db, "INSERT OR REPLACE INTO talvikon_index VALUES ('stamp', ?1)", error);
  if (built) {
    stamp.BindText(1, build.stamp);
    built = stamp.Step() == SQLITE_DONE;
    if (!built) *error = SqliteMessage(db);
  }
  if (built) built = SqliteExec(db, "COMMIT", error);
  if (!built) {
    notice(" failed\n");
    return false;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char tail[160];
  std::snprintf(tail, sizeof tail, " %llu files, %s, %.1f s",
                static_cast<unsigned long long>(counts.files),
                Megabytes(fs::file_size(build.indexPath, code)).c_str(), seconds);
  std::string line = tail;
  if (counts.skipped)
    line += "; " + std::to_string(counts.skipped) + " lines that are not rows left out";
  line += "\n";
  notice(line);
  return true;
}

// Makes the index current, or finds that another audit just did.
bool EnsureCurrent(sqlite3* db, const Build& build, std::string* error) {
  if (sqlite3_db_readonly(db, "main") == 1) {
    *error = build.indexPath + ": the index is out of date and cannot be written";
    return false;
  }
  if (!SqliteExec(db, "BEGIN IMMEDIATE", error)) return false;
  int state = StampState(db, build.stamp);
  if (state == SQLITE_EMPTY && HoldsForeignTables(db)) {
    *error = build.indexPath + ": not an index this program made; it is left as it is";
    state = SQLITE_ERROR;
  } else if (state == SQLITE_EMPTY) {
    // PRAGMAs apply at once; the page cache and the sorter's threads speed
    // up the sorts of the index build.
    SqliteExec(db, "PRAGMA cache_size = -262144; PRAGMA threads = 4;", error);
    if (BuildLocked(db, build, error)) return true;
    state = SQLITE_ERROR;
  } else if (state != SQLITE_OK) {
    *error = build.indexPath + ": " + SqliteMessage(db);
  }
  std::string ignored;
  SqliteExec(db, state == SQLITE_OK ? "COMMIT" : "ROLLBACK", &ignored);
  return state == SQLITE_OK;
}

}  // namespace

bool HoldsRdsFolderFiles(const std::string& folder) {
  return !FindInFolder(folder, "NSRLFile.txt").empty();
}

std::string RdsIndexPath(const std::string& folder, const std::string& indexDirectory) {
  std::string canonical = CanonicalFolder(folder);
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(canonical.data()),
                    static_cast<uInt>(canonical.size()));
  char name[40];
  std::snprintf(name, sizeof name, "talvikon-rds2-%08lx.sqlite", crc & 0xFFFFFFFFUL);
  return (fs::path(indexDirectory) / name).string();
}

std::unique_ptr<KnownSource> OpenRdsFolder(const std::string& folder, const OpenOptions& options,
                                           std::string* error) {
  RdsFolderFiles files{FindInFolder(folder, "NSRLFile.txt"), FindInFolder(folder, "NSRLProd.txt"),
                       FindInFolder(folder, "NSRLMfg.txt")};
  for (auto [path, name] :
       {std::pair{&files.products, "NSRLProd.txt"}, std::pair{&files.makers, "NSRLMfg.txt"}}) {
    if (path->empty()) {
      *error = folder + ": an RDS 2.x folder without " + name;
      return nullptr;
    }
  }
  std::string indexPath = RdsIndexPath(folder, options.indexDirectory);
  std::string stamp = FolderStamp(CanonicalFolder(folder), files);
  sqlite3* raw = nullptr;
  int status =
      sqlite3_open_v2(indexPath.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  SqliteDb db(raw);
  if (status != SQLITE_OK) {
    *error = indexPath + ": the index cannot be made there: " + SqliteMessage(raw);
    return nullptr;
  }
  Waiting waiting{&options, indexPath};
  sqlite3_busy_handler(db.get(), WaitForBuilder, &waiting);
  int state = StampState(db.get(), stamp);
  Build build{folder, indexPath, files, stamp, options};
  if (state == SQLITE_NOTADB) {
    *error = indexPath + ": not an index this program made; it is left as it is";
    return nullptr;
  }
  if (state != SQLITE_OK && !EnsureCurrent(db.get(), build, error)) return nullptr;
  sqlite3_busy_handler(db.get(), nullptr, nullptr);
  sqlite3_busy_timeout(db.get(), 60 * 60 * 1000);
  return RdsReaderOver(std::move(db), HashForm::kBinary, "RDS 2.x folder", indexPath, error);
}
