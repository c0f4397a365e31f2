// Lookups in an RDS database: the lowest package_id among the file's rows
// is the package given (a file in many packages), its first PKG row by
// name and version, and the maker of that row.
#include "identify/rds_database.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "identify/known_text.h"

namespace {

// An aggregate without GROUP BY gives one row even when nothing matches: a count of 0 and a NULL
// minimum. Finish relies on this and treats a missing row as a failure.
constexpr char kBySha1[] = "SELECT COUNT(*), MIN(f.package_id) FROM FILE AS f WHERE f.sha1 = ?1";
// ?4 = 1 limits the match to rows without a SHA-1. ?5 as NULL turns the MD5 test off; otherwise a
// row passes when it has no MD5 or the same one, so only a differing MD5 rules it out.
constexpr char kByCrcSizeName[] =
    "SELECT COUNT(*), MIN(f.package_id) FROM FILE AS f WHERE f.crc32 = ?1 AND f.file_size = ?2"
    " AND f.file_name = ?3 COLLATE NOCASE AND (?4 = 0 OR IFNULL(LENGTH(f.sha1), 0) = 0)"
    " AND (?5 IS NULL OR IFNULL(LENGTH(f.md5), 0) = 0 OR f.md5 = ?5)";
// LEFT JOIN keeps a package whose maker is not in MFG, with a NULL maker name. The ORDER BY makes
// the choice among several rows with one package_id the same each time.
constexpr char kPackage[] =
    "SELECT p.name, p.version, m.name FROM PKG AS p"
    " LEFT JOIN MFG AS m ON m.manufacturer_id = p.manufacturer_id"
    " WHERE p.package_id = ?1 ORDER BY p.name, p.version, m.name LIMIT 1";

// The unused slots of columns are null, and MissingRdsColumns stops at the first of them. FILE
// fills seven of the eight.
struct Needed {
  const char* table;
  const char* columns[8];
};
constexpr Needed kSchema[] = {
    {"FILE", {"sha256", "sha1", "md5", "crc32", "file_name", "file_size", "package_id"}},
    {"PKG", {"package_id", "name", "version", "manufacturer_id"}},
    {"MFG", {"manufacturer_id", "name"}},
};

// What each statement's table alias must be searched by.
struct Served {
  const char* sql;
  char alias;
  const char* table;
  const char* column;
};
// The alias must be the one written in the statement, since UnservedLookups looks for it in the
// query plan. kPackage is listed twice because it searches two tables. A new lookup statement
// needs its entry here, or its plan goes unchecked.
constexpr Served kServed[] = {
    {kBySha1, 'f', "FILE", "sha1"},
    {kByCrcSizeName, 'f', "FILE", "crc32"},
    {kPackage, 'p', "PKG", "package_id"},
    {kPackage, 'm', "MFG", "manufacturer_id"},
};

// Answers lookups with three statements prepared once and used again for each file. Both Find
// methods clear their statement, bind it and pass it to Finish, which uses package_ for the texts.
// The statements and error_ are shared by all calls, so one call must end before the next begins.
class RdsReader : public KnownSource {
 public:
  RdsReader(SqliteDb db, HashForm form, const char* kind)
      : db_(std::move(db)), form_(form), kind_(kind) {}
  // Must succeed before any lookup. The chain stops at the first statement that fails, so error
  // describes that one.
  bool Prepare(std::string* error) {
    return bySha1_.Prepare(db_.get(), kBySha1, error) &&
           byCrc_.Prepare(db_.get(), kByCrcSizeName, error) &&
           package_.Prepare(db_.get(), kPackage, error);
  }
  const char* Kind() const override { return kind_; }
  LookUpResult FindBySha1(std::string_view sha1, KnownAnswer* answer) override;
  LookUpResult FindByCrcSizeName(std::string_view crc32, uint64_t size, std::string_view dosName,
                                 std::string_view md5, bool withoutSha1Only,
                                 KnownAnswer* answer) override;

 private:
  void BindDigest(SqliteStatement& statement, int index, std::string_view hex);
  LookUpResult Finish(SqliteStatement& statement, KnownAnswer* answer);
  LookUpResult Failed(SqliteStatement& statement);

  // Declared before the statements on purpose: members are destroyed in reverse order, so the
  // statements go before the connection they belong to.
  SqliteDb db_;
  HashForm form_;
  const char* kind_;
  SqliteStatement bySha1_, byCrc_, package_;
};

void RdsReader::BindDigest(SqliteStatement& statement, int index, std::string_view hex) {
  if (form_ == HashForm::kUpperHexText) {
    statement.BindText(index, UpperHex(hex));
    return;
  }
  // Room for 64 hex digits, enough for the 40 of a SHA-1 and the 32 of an MD5. A longer text, or
  // one that does not decode, binds nothing.
  uint8_t bytes[32];
  if (hex.size() <= 2 * sizeof bytes && DecodeHex(hex, bytes)) {
    statement.BindBlob(index, bytes, hex.size() / 2);
  }
}

LookUpResult RdsReader::Failed(SqliteStatement& statement) {
  // The message is fetched before Clear, because a later SQLite call on the same connection may
  // replace it.
  error_ = SqliteMessage(db_.get());
  statement.Clear();
  return LookUpResult::kFailed;
}

// The row counted and its package, then the package's texts.
LookUpResult RdsReader::Finish(SqliteStatement& statement, KnownAnswer* answer) {
  if (statement.Step() != SQLITE_ROW) return Failed(statement);
  bool found = statement.Int(0) > 0;
  // The minimum is NULL although rows were counted when none of them has a package_id. The file is
  // then known, but answer gets no texts.
  bool packaged = !statement.IsNull(1);
  int64_t packageId = statement.Int(1);
  // The values were copied out above, as the row is gone once the statement is cleared.
  statement.Clear();
  if (!found) return LookUpResult::kUnknown;
  if (!packaged) return LookUpResult::kFound;
  package_.Clear();
  package_.BindInt(1, packageId);
  int status = package_.Step();
  // SQLITE_DONE here means that no PKG row has this id: still kFound, with answer left as the
  // caller passed it. Any other status is a failure.
  if (status == SQLITE_ROW) {
    answer->product = CleanText(package_.Text(0));
    answer->version = CleanText(package_.Text(1));
    answer->maker = CleanText(package_.Text(2));
  } else if (status != SQLITE_DONE) {
    return Failed(package_);
  }
  package_.Clear();
  return LookUpResult::kFound;
}

LookUpResult RdsReader::FindBySha1(std::string_view sha1, KnownAnswer* answer) {
  bySha1_.Clear();
  BindDigest(bySha1_, 1, sha1);
  return Finish(bySha1_, answer);
}

LookUpResult RdsReader::FindByCrcSizeName(std::string_view crc32, uint64_t size,
                                          std::string_view dosName, std::string_view md5,
                                          bool withoutSha1Only, KnownAnswer* answer) {
  // SQLite integers are signed 64-bit, so no stored file_size could equal a larger value, and the
  // cast below would make it negative.
  if (size > static_cast<uint64_t>(INT64_MAX)) return LookUpResult::kUnknown;
  byCrc_.Clear();
  if (form_ == HashForm::kUpperHexText) {
    byCrc_.BindText(1, UpperHex(crc32));
  } else {
    // crc32 may have at most 8 digits, the room there is in bytes. The first digits are the high
    // byte: 00000100 gives 0, 0, 1, 0 and so 256. Widening the first byte to 64 bits keeps values
    // from 80000000 up positive, the same form in which the folder index stores them.
    uint8_t bytes[4] = {};
    DecodeHex(crc32, bytes);
    byCrc_.BindInt(1, int64_t{bytes[0]} << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
  }
  byCrc_.BindInt(2, static_cast<int64_t>(size));
  byCrc_.BindText(3, dosName);
  byCrc_.BindInt(4, withoutSha1Only ? 1 : 0);
  // Without an MD5, ?5 is left unbound, the case that IS NULL in the statement is there for.
  if (!md5.empty()) BindDigest(byCrc_, 5, md5);
  return Finish(byCrc_, answer);
}

// A shell word: single quotes, a quote inside closed, escaped and reopened.
std::string ShellQuoted(const std::string& text) {
  // For example it's becomes 'it'\''s', which a POSIX shell reads back as one word.
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The lookups that would read a whole table ("SCAN" in the query plan):
// each as the index statement that serves it, once.
bool UnservedLookups(sqlite3* db, std::vector<std::string>* creates, std::string* error) {
  for (const Served& served : kServed) {
    SqliteStatement plan;
    // EXPLAIN QUERY PLAN only describes how the statement would run, so no table is read and the
    // parameters need no values.
    if (!plan.Prepare(db, (std::string("EXPLAIN QUERY PLAN ") + served.sql).c_str(), error))
      return false;
    bool scanned = false;
    int status;
    while ((status = plan.Step()) == SQLITE_ROW) {
      // The fourth column of a query plan row is its description, such as "SCAN f" or "SEARCH f
      // USING INDEX ...".
      std::string detail = plan.Text(3);
      bool scan = detail.rfind("SCAN ", 0) == 0 || detail.find("AUTOMATIC") != std::string::npos;
      size_t at = detail.find(' ');
      // The second word must be exactly the alias: a blank or the end has to follow it, so a
      // longer name with the same first letter does not count. In "SCAN f" the blank is at 4 and
      // the text ends at 6.
      if (scan && at != std::string::npos && at + 2 <= detail.size() &&
          detail[at + 1] == served.alias && (at + 2 == detail.size() || detail[at + 2] == ' '))
        scanned = true;
    }
    if (status != SQLITE_DONE) {
      *error = SqliteMessage(db);
      return false;
    }
    std::string create = std::string("CREATE INDEX idx_") + served.table + "_" + served.column +
                         " ON " + served.table + "(" + served.column + ");";
    if (scanned && std::find(creates->begin(), creates->end(), create) == creates->end())
      creates->push_back(create);
  }
  return true;
}

std::string NoIndexMessage(const std::string& path, const std::vector<std::string>& creates) {
  std::string columns, sql;
  for (const std::string& create : creates) {
    // Takes the target out of the text UnservedLookups built: "CREATE INDEX idx_FILE_sha1 ON
    // FILE(sha1);" loses its last two characters and is shown as FILE.sha1. A change to that
    // format must be made here as well.
    size_t on = create.find(" ON ") + 4;
    std::string target = create.substr(on, create.size() - on - 2);  // FILE(sha1
    target[target.find('(')] = '.';
    columns += (columns.empty() ? "" : ", ") + target;
    sql += (sql.empty() ? "" : " ") + create;
  }
  return path + ": the database has no index on " + columns +
         ", and a lookup without one reads the whole table; make the index once with: sqlite3 " +
         ShellQuoted(path) + " " + ShellQuoted(sql);
}

}  // namespace

// "" is also returned on failure, so callers must look at *error before they take it to mean that
// nothing is missing.
std::string MissingRdsColumns(sqlite3* db, std::string* error) {
  std::string missing;
  for (const Needed& needed : kSchema) {
    SqliteStatement columns;
    if (!columns.Prepare(db, "SELECT name FROM pragma_table_info(?1)", error)) return "";
    columns.BindText(1, needed.table);
    std::vector<std::string> have;
    int status;
    while ((status = columns.Step()) == SQLITE_ROW) have.push_back(columns.Text(0));
    if (status != SQLITE_DONE) {
      *error = SqliteMessage(db);
      return "";
    }
    std::string lacking;
    for (const char* column : needed.columns) {
      if (!column) break;
      bool there = false;
      // SQLite column names ignore ASCII case, so SHA1 serves for sha1.
      for (const std::string& name : have) there = there || SameDosName(name, column);
      if (!there) lacking += (lacking.empty() ? "" : ", ") + std::string(column);
    }
    std::string part = have.empty() ? std::string("no table ") + needed.table
                                    : std::string(needed.table) + " has no column " + lacking;
    if (have.empty() || !lacking.empty()) missing += (missing.empty() ? "" : "; ") + part;
  }
  return missing;
}

std::unique_ptr<KnownSource> RdsReaderOver(SqliteDb db, HashForm form, const char* kind,
                                           const std::string& path, std::string* error,
                                           OpenRefusal* refusal) {
  std::string why;
  // Never an index made up for one statement: that would read the table.
  if (!SqliteExec(db.get(), "PRAGMA query_only = 1; PRAGMA automatic_index = 0;", &why)) {
    *error = path + ": " + why;
    return nullptr;
  }
  // The plans are asked for only after automatic_index is off, since that setting changes what the
  // planner chooses.
  std::vector<std::string> creates;
  if (!UnservedLookups(db.get(), &creates, &why)) {
    *error = path + ": " + why;
    return nullptr;
  }
  if (!creates.empty()) {
    *error = NoIndexMessage(path, creates);
    NoteRefusal(refusal, OpenRefusal::kNotUsable);
    return nullptr;
  }
  // The reader owns the connection from here on. On the refusals above, db is still this
  // function's own and is closed on return.
  auto reader = std::make_unique<RdsReader>(std::move(db), form, kind);
  if (!reader->Prepare(&why)) {
    *error = path + ": " + why;
    return nullptr;
  }
  return reader;
}

std::unique_ptr<KnownSource> OpenRdsDatabase(const std::string& path, std::string* error,
                                             OpenRefusal* refusal) {
  // A database with a journal or a write-ahead log beside it may be in the
  // middle of a change, whose pages only those files hold: read it the
  // ordinary way then.
  std::error_code code;
  bool settled = !std::filesystem::exists(path + "-wal", code) &&
                 !std::filesystem::exists(path + "-journal", code);
  std::string why;
  // The third part of the choice above: settled tells the opener whether the file can be read as
  // one that nobody is changing.
  SqliteDb db = OpenSqliteReadOnly(path, settled, &why);
  if (!db) {
    *error = path + ": " + why;
    return nullptr;
  }
  // The schema is checked before the statements are compiled, so a database of another shape is
  // refused with all its missing columns named and not with the first SQL error.
  std::string missing = MissingRdsColumns(db.get(), &why);
  if (!why.empty()) {
    *error = path + ": not a readable SQLite database: " + why;
    return nullptr;
  }
  if (!missing.empty()) {
    *error = path + ": not an RDS version 3 database: " + missing;
    NoteRefusal(refusal, OpenRefusal::kNotUsable);
    return nullptr;
  }
  return RdsReaderOver(std::move(db), HashForm::kUpperHexText, "RDS version 3 database", path,
                       error, refusal);
}
