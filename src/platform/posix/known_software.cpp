// Known-software sources are host files and folders, opened by src/identify;
// an index build's line goes to standard error.
#include "platform/known_software.h"

#include <string>

#include "identify/known_source.h"
#include "identify/known_text.h"
#include "identify/sqlite_db.h"
#include "platform/host.h"
#include "platform/known_backend.h"
#include "platform/posix/shared_library.h"

namespace {

// libsqlite3, opened when the first source is: a run without --known never
// loads it. Never closed: sources may be opened again.
bool LoadSqlite(std::string* error) {
  // Static, so the address given to UseSqliteCalls below stays valid after this function returns.
  static SqliteCalls calls;
  // Once a table is in use, later opens stop here and leave error untouched.
  if (SqliteCallsGiven()) return true;
  void* library = OpenSharedLibrary(TALVIKON_LIBSQLITE, error);
  if (!library) return false;
  SqliteCalls& c = calls;
  // The chain stops at the first symbol that cannot be taken, so error tells of that one, and a
  // partly filled table is never put to use.
  bool found = TakeSymbol(library, "sqlite3_open_v2", &c.open_v2, error) &&
               TakeSymbol(library, "sqlite3_close_v2", &c.close_v2, error) &&
               TakeSymbol(library, "sqlite3_errmsg", &c.errmsg, error) &&
               TakeSymbol(library, "sqlite3_errcode", &c.errcode, error) &&
               TakeSymbol(library, "sqlite3_exec", &c.exec, error) &&
               TakeSymbol(library, "sqlite3_free", &c.free, error) &&
               TakeSymbol(library, "sqlite3_prepare_v2", &c.prepare_v2, error) &&
               TakeSymbol(library, "sqlite3_finalize", &c.finalize, error) &&
               TakeSymbol(library, "sqlite3_step", &c.step, error) &&
               TakeSymbol(library, "sqlite3_reset", &c.reset, error) &&
               TakeSymbol(library, "sqlite3_clear_bindings", &c.clear_bindings, error) &&
               TakeSymbol(library, "sqlite3_bind_text", &c.bind_text, error) &&
               TakeSymbol(library, "sqlite3_bind_blob", &c.bind_blob, error) &&
               TakeSymbol(library, "sqlite3_bind_int64", &c.bind_int64, error) &&
               TakeSymbol(library, "sqlite3_column_type", &c.column_type, error) &&
               TakeSymbol(library, "sqlite3_column_int64", &c.column_int64, error) &&
               TakeSymbol(library, "sqlite3_column_text", &c.column_text, error) &&
               TakeSymbol(library, "sqlite3_column_bytes", &c.column_bytes, error) &&
               TakeSymbol(library, "sqlite3_sleep", &c.sleep, error) &&
               TakeSymbol(library, "sqlite3_busy_handler", &c.busy_handler, error);
  // Only a missing symbol gets the library's name put in front here; a failed open has already
  // returned with the text OpenSharedLibrary left.
  if (!found) *error = TALVIKON_LIBSQLITE ": " + *error;
  if (found) UseSqliteCalls(&calls);
  return found;
}

}  // namespace

KnownOpen OpenKnownSoftware(const char* source, const char* indexDirectory, char* message,
                            size_t size) {
  // The earlier source goes first, so a failure further down does not leave it in use.
  CloseKnownSoftware();
  OpenOptions options;
  // A null and an empty directory both mean the current one.
  options.indexDirectory = indexDirectory && *indexDirectory ? indexDirectory : ".";
  options.notice = [](const std::string& text) { ErrorStreamWrite(text.data(), text.size()); };
  std::string error;
  if (!LoadSqlite(&error)) {
    CopyCut(message, size, std::string(source) + ": " + error);
    return KnownOpen::kUnreadable;
  }
  // Holds unless OpenKnownSource sets another reason, so a failure without one counts as
  // unreadable.
  OpenRefusal refusal = OpenRefusal::kUnreadable;
  std::unique_ptr<KnownSource> opened = OpenKnownSource(source, options, &error, &refusal);
  // Taken before the move below, which leaves opened null even after a success.
  bool ok = opened != nullptr;
  // Runs after a failed open too, then handing over a null pointer.
  KnownSoftwareUse(std::move(opened));
  // Success empties the message, so no old text stays in the caller's buffer.
  CopyCut(message, size, ok ? "" : error);
  if (ok) return KnownOpen::kOpened;
  return refusal == OpenRefusal::kNotUsable ? KnownOpen::kNotUsable : KnownOpen::kUnreadable;
}
