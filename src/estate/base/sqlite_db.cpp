/*
 * Turns the result codes of SQLite's C interface into DbError and ties its handles to the lifetime
 * of two classes. Db owns the connection; a Statement owns one prepared query and keeps a
 * reference to its Db, which must outlive it. A statement goes round in a cycle: bind, step
 * through the rows, and be reset with its bindings cleared, ready for the next values.
 */
#include "estate/base/sqlite_db.h"

namespace estate {

namespace {

[[noreturn]] void Throw(sqlite3* db, const char* what) {
  throw DbError(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Db::Db(const std::string& path) {
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails, and the message belongs to it,
    // so the text is copied before the close. The destructor does not run for a constructor that
    // throws.
    std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw DbError(message);
  }
  sqlite3_extended_result_codes(db_, 1);
  // Another run adding to the same file waits its turn instead of failing.
  sqlite3_busy_timeout(db_, 60000);
}

Db::~Db() { sqlite3_close_v2(db_); }

void Db::Exec(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    // The message was allocated by SQLite and must go back through sqlite3_free, after its text
    // has been copied.
    sqlite3_free(message);
    throw DbError(text);
  }
}

Statement::Statement(Db& db, const char* sql) : db_(db) {
  if (sqlite3_prepare_v2(db.handle(), sql, -1, &statement_, nullptr) != SQLITE_OK)
    Throw(db.handle(), "preparing a query");
}

Statement::~Statement() { sqlite3_finalize(statement_); }

// SQLite refuses to bind while a statement is part way through its rows, so step to the end first.
Statement& Statement::Bind(int index, long long value) {
  if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) Throw(db_.handle(), "binding");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text, bool nullIfEmpty) {
  if (nullIfEmpty && text.empty()) return BindNull(index);
  // Not copied: the text outlives the one execution the binding is for. An
  // empty view may have no data at all, which SQLite would take for NULL.
  const char* data = text.data() ? text.data() : "";
  if (sqlite3_bind_text64(statement_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8) !=
      SQLITE_OK)
    Throw(db_.handle(), "binding");
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (sqlite3_bind_null(statement_, index) != SQLITE_OK) Throw(db_.handle(), "binding");
  return *this;
}

bool Statement::Step() {
  int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  // Reset on failure as well as at the end, so the statement can be bound again after a caught
  // error.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  if (result != SQLITE_DONE) Throw(db_.handle(), "running a query");
  return false;
}

void Statement::Run() {
  while (Step()) {
  }
}

std::optional<long long> Statement::OneInteger() {
  if (!Step()) return {};
  std::optional<long long> value;
  // NULL is told apart here because Integer would read it as 0.
  if (!IsNull(0)) value = Integer(0);
  // A row was found, so Step has not reset the statement; left open, it would keep its read going.
  sqlite3_reset(statement_);
  sqlite3_clear_bindings(statement_);
  return value;
}

long long Statement::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string Statement::Text(int column) const {
  const unsigned char* text = sqlite3_column_text(statement_, column);
  if (!text) return {};
  // The byte count is asked for after the text, so it measures the UTF-8 form, and a text with a
  // zero byte inside keeps its full length.
  return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(statement_, column));
}

bool Statement::IsNull(int column) const {
  return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

}  // namespace estate
