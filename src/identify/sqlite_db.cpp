/*
 * Wraps SQLite's C calls, all of them reached through one process-wide table of function pointers.
 * Only the table's address is kept, so it must outlive every connection and statement, whose
 * closing goes through it too. Failures to open, run or prepare come back as null or false with a
 * message, while bind results are not reported.
 */
#include "identify/sqlite_db.h"

#include <filesystem>

namespace {
const SqliteCalls* sqliteCalls = nullptr;
}  // namespace

const SqliteCalls& Sqlite() { return *sqliteCalls; }
void UseSqliteCalls(const SqliteCalls* calls) { sqliteCalls = calls; }
bool SqliteCallsGiven() { return sqliteCalls != nullptr; }

std::string SqliteMessage(sqlite3* db) {
  // db is null when an open could not even allocate a connection.
  const char* text = db ? Sqlite().errmsg(db) : nullptr;
  return text ? text : "unknown error";
}

namespace {

// A path as a file: URI, every byte that could be read as URI syntax escaped.
std::string FileUri(const std::string& path, bool immutable) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string uri = "file://";  // an empty authority: the path follows
  for (unsigned char c : path) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      // The high half of the byte, then the low: '?' is 3Fh and becomes %3F, where a bare one
      // would start the query. The unsigned type keeps both indexes within 0 to 15.
      uri += kDigits[c >> 4];
      uri += kDigits[c & 15];
    }
  }
  uri += immutable ? "?mode=ro&immutable=1" : "?mode=ro";
  return uri;
}

}  // namespace

SqliteDb OpenSqliteReadOnly(const std::string& path, bool immutable, std::string* error) {
  std::error_code code;
  std::string anchored = std::filesystem::absolute(path, code).string();
  if (code) {
    *error = code.message();
    return nullptr;
  }
  sqlite3* raw = nullptr;
  int status = Sqlite().open_v2(FileUri(anchored, immutable).c_str(), &raw,
                                SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
  SqliteDb db(raw);
  if (status != SQLITE_OK) {
    *error = SqliteMessage(raw);
    return nullptr;
  }
  return db;
}

bool SqliteExec(sqlite3* db, const char* sql, std::string* error) {
  char* message = nullptr;
  if (Sqlite().exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : SqliteMessage(db);
  // SQLite allocated the message, so its own free releases it; null is allowed.
  Sqlite().free(message);
  return false;
}

bool SqliteStatement::Prepare(sqlite3* db, const char* sql, std::string* error) {
  // Lets one object be prepared repeatedly; finalizing null does nothing.
  Sqlite().finalize(statement_);
  statement_ = nullptr;
  if (Sqlite().prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK) return true;
  *error = SqliteMessage(db);
  return false;
}

void SqliteStatement::Clear() {
  // A reset alone would keep the old bindings.
  Sqlite().reset(statement_);
  Sqlite().clear_bindings(statement_);
}

void SqliteStatement::BindText(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before Step.
  Sqlite().bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                     SQLITE_TRANSIENT);
}

void SqliteStatement::BindBlob(int index, const void* bytes, size_t length) {
  Sqlite().bind_blob(statement_, index, bytes, static_cast<int>(length), SQLITE_TRANSIENT);
}

void SqliteStatement::BindInt(int index, int64_t value) {
  Sqlite().bind_int64(statement_, index, value);
}

std::string SqliteStatement::Text(int column) {
  const unsigned char* text = Sqlite().column_text(statement_, column);
  // Asked after column_text, so that it is the length of the converted text. A NULL column becomes
  // an empty string.
  int length = Sqlite().column_bytes(statement_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(length))
              : std::string();
}
