// Owning handles for SQLite connections and statements, and the few calls
// the RDS readers make through them. Used by rds_database and rds_folder.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The SQLite calls the readers make, through a table: the program opens
// libsqlite3 only when a known-software source is used, so that a run
// without one never loads it (most of a diskette audit's start-up), while
// the tests and tools link it (SqliteCallsLinked).
struct SqliteCalls {
  decltype(&sqlite3_open_v2) open_v2;
  decltype(&sqlite3_close_v2) close_v2;
  decltype(&sqlite3_errmsg) errmsg;
  decltype(&sqlite3_errcode) errcode;
  decltype(&sqlite3_exec) exec;
  decltype(&sqlite3_free) free;
  decltype(&sqlite3_prepare_v2) prepare_v2;
  decltype(&sqlite3_finalize) finalize;
  decltype(&sqlite3_step) step;
  decltype(&sqlite3_reset) reset;
  decltype(&sqlite3_clear_bindings) clear_bindings;
  decltype(&sqlite3_bind_text) bind_text;
  decltype(&sqlite3_bind_blob) bind_blob;
  decltype(&sqlite3_bind_int64) bind_int64;
  decltype(&sqlite3_column_type) column_type;
  decltype(&sqlite3_column_int64) column_int64;
  decltype(&sqlite3_column_text) column_text;
  decltype(&sqlite3_column_bytes) column_bytes;
  decltype(&sqlite3_sleep) sleep;
  decltype(&sqlite3_busy_handler) busy_handler;
};
// The table in use; UseSqliteCalls must have been given one before any
// other function here is called.
const SqliteCalls& Sqlite();
void UseSqliteCalls(const SqliteCalls* calls);
// Whether a table has been given.
bool SqliteCallsGiven();

// The table of a program that links libsqlite3.
inline SqliteCalls SqliteCallsLinked() {
  return {
      &sqlite3_open_v2,     &sqlite3_close_v2,     &sqlite3_errmsg,         &sqlite3_errcode,
      &sqlite3_exec,        &sqlite3_free,         &sqlite3_prepare_v2,     &sqlite3_finalize,
      &sqlite3_step,        &sqlite3_reset,        &sqlite3_clear_bindings, &sqlite3_bind_text,
      &sqlite3_bind_blob,   &sqlite3_bind_int64,   &sqlite3_column_type,    &sqlite3_column_int64,
      &sqlite3_column_text, &sqlite3_column_bytes, &sqlite3_sleep,          &sqlite3_busy_handler};
}

struct SqliteCloser {
  void operator()(sqlite3* db) const { Sqlite().close_v2(db); }
};
using SqliteDb = std::unique_ptr<sqlite3, SqliteCloser>;

// The connection's last error, "unknown error" when it has none.
std::string SqliteMessage(sqlite3* db);

// Opens a file read-only. immutable: the file cannot change while it is
// open (no locks, no journal looked for), which also lets a database on
// read-only media be read.
SqliteDb OpenSqliteReadOnly(const std::string& path, bool immutable, std::string* error);

// Runs statements that return no rows; false with *error set.
bool SqliteExec(sqlite3* db, const char* sql, std::string* error);

class SqliteStatement {
 public:
  SqliteStatement() = default;
  ~SqliteStatement() {
    if (statement_) Sqlite().finalize(statement_);
  }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool Prepare(sqlite3* db, const char* sql, std::string* error);
  // Ready for new values: reset, bindings cleared.
  void Clear();
  void BindText(int index, std::string_view text);
  void BindBlob(int index, const void* bytes, size_t length);
  void BindInt(int index, int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return Sqlite().step(statement_); }
  bool IsNull(int column) { return Sqlite().column_type(statement_, column) == SQLITE_NULL; }
  int64_t Int(int column) { return Sqlite().column_int64(statement_, column); }
  std::string Text(int column);
  sqlite3_stmt* get() { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};
