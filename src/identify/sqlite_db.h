// Owning handles for SQLite connections and statements, and the few calls
// the RDS readers make through them. Used by rds_database and rds_folder.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct SqliteCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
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
  ~SqliteStatement() { sqlite3_finalize(statement_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool Prepare(sqlite3* db, const char* sql, std::string* error);
  // Ready for new values: reset, bindings cleared.
  void Clear();
  void BindText(int index, std::string_view text);
  void BindBlob(int index, const void* bytes, size_t length);
  void BindInt(int index, int64_t value);
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int Step() { return sqlite3_step(statement_); }
  bool IsNull(int column) { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
  int64_t Int(int column) { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column);
  sqlite3_stmt* get() { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};
