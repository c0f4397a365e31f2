// A thin C++ face on libsqlite3 for the estate report: one open database and
// prepared statements whose values are bound and read by position. Errors are
// thrown as DbError carrying SQLite's own message; the loader and the report
// catch them at their edges. Used by every module that reads or writes the
// inventory.
#pragma once
#include <sqlite3.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace estate {

struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Db {
 public:
  // Opens (creating) the file, or a private in-memory database for ":memory:".
  explicit Db(const std::string& path);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs one or more statements that return nothing wanted.
  void Exec(const char* sql);
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Db& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Values for ?1, ?2... for one execution, after which they are cleared. A
  // text is not copied: it must last until the statement has been stepped
  // to its end (or OneInteger has returned). An empty text binds NULL where
  // nullIfEmpty.
  Statement& Bind(int index, long long value);
  Statement& Bind(int index, std::string_view text, bool nullIfEmpty = false);
  Statement& BindNull(int index);

  // The next result row: true with one, false when done (the statement is
  // then reset for another use).
  bool Step();
  // Steps to the end.
  void Run();
  // The first column of the first row, or nothing; resets.
  std::optional<long long> OneInteger();

  int Columns() const { return sqlite3_column_count(statement_); }
  long long Integer(int column) const;
  std::string Text(int column) const;
  bool IsNull(int column) const;

 private:
  Db& db_;
  sqlite3_stmt* statement_ = nullptr;
};

}  // namespace estate
