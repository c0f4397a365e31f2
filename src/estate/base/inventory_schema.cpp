/*
 * Keeps the inventory's layout as SQL text and decides whether an opened database may take it.
 * PrepareInventory first sets the connection's limits, then takes the write lock and sorts the
 * database by its application_id and table count into new, already an inventory, or refused.
 * Tables and marks are written in one transaction, so another run sees none of them or all of
 * them. A files row refers to its paths and program by number, and the inventory view joins these
 * back into readable columns.
 */
#include "estate/base/inventory_schema.h"

#include <string>

namespace estate {

namespace {

constexpr long long kApplicationId = 0x544B5256;  // "TKRV"
constexpr long long kSchemaVersion = 1;

// latest_audits picks one audit for each machine: the greatest audited_utc, and among equals the
// highest number, so of audits 3 and 7 with the same time it keeps 7. In the inventory view only
// the archive is a LEFT JOIN, because only that reference may be NULL; an inner join there would
// drop the files that lie in no archive. The two partial indexes on items split the rows by
// whether product is NULL, so a query has to state that condition to use them.
constexpr char kSchema[] = R"sql(
CREATE TABLE audits (
  audit       INTEGER PRIMARY KEY,
  machine     TEXT NOT NULL,
  audited_at  TEXT NOT NULL,
  audited_utc TEXT NOT NULL,
  dated_by    TEXT NOT NULL,
  source      TEXT NOT NULL,
  loaded_at   TEXT NOT NULL,
  files       INTEGER NOT NULL DEFAULT 0,
  programs    INTEGER NOT NULL DEFAULT 0,
  disks       INTEGER NOT NULL DEFAULT 0,
  UNIQUE (machine, audited_at));
CREATE INDEX audits_by_machine ON audits (machine, audited_utc);

CREATE TABLE dos_paths (
  dos_path INTEGER PRIMARY KEY,
  drive    TEXT NOT NULL,
  path     TEXT NOT NULL,
  UNIQUE (drive, path));

CREATE TABLE host_prefixes (
  host_prefix INTEGER PRIMARY KEY,
  path        TEXT NOT NULL UNIQUE);

CREATE TABLE host_dirs (
  host_dir INTEGER PRIMARY KEY,
  path     TEXT NOT NULL UNIQUE);

CREATE TABLE items (
  item      INTEGER PRIMARY KEY,
  product   TEXT,
  name      TEXT,
  extension TEXT,
  size      INTEGER,
  date      TEXT);
CREATE INDEX items_by_product ON items (product) WHERE product IS NOT NULL;
CREATE INDEX items_by_file ON items (name, extension, size, date) WHERE product IS NULL;

CREATE TABLE programs (
  program   INTEGER PRIMARY KEY,
  item      INTEGER NOT NULL REFERENCES items,
  name      TEXT NOT NULL,
  extension TEXT NOT NULL,
  size      INTEGER NOT NULL,
  date      TEXT NOT NULL,
  time      TEXT NOT NULL,
  crc32 TEXT, md5 TEXT, sha1 TEXT, sha256 TEXT,
  product TEXT, version TEXT, maker TEXT, match TEXT);
CREATE INDEX programs_by_file ON programs (name, extension, size, date, time);
CREATE INDEX programs_by_item ON programs (item);

CREATE TABLE files (
  audit      INTEGER NOT NULL REFERENCES audits,
  seq        INTEGER NOT NULL,
  directory  INTEGER NOT NULL REFERENCES dos_paths,
  archive    INTEGER REFERENCES dos_paths,
  program    INTEGER NOT NULL REFERENCES programs,
  attributes TEXT NOT NULL,
  host_prefix INTEGER NOT NULL REFERENCES host_prefixes,
  host_dir   INTEGER NOT NULL REFERENCES host_dirs,
  host_name  TEXT NOT NULL,
  PRIMARY KEY (audit, seq)) WITHOUT ROWID;

CREATE TABLE holdings (
  audit  INTEGER NOT NULL REFERENCES audits,
  item   INTEGER NOT NULL REFERENCES items,
  copies INTEGER NOT NULL,
  PRIMARY KEY (audit, item)) WITHOUT ROWID;

CREATE VIEW latest_audits AS
  SELECT a.* FROM audits a
  WHERE a.audit = (SELECT b.audit FROM audits b WHERE b.machine = a.machine
                   ORDER BY b.audited_utc DESC, b.audit DESC LIMIT 1);

CREATE VIEW inventory AS
  SELECT a.machine, a.audited_at, d.drive, d.path AS directory, p.name, p.extension, p.size,
         p.date, p.time, f.attributes, coalesce(r.path, '') AS archive,
         hp.path || hd.path || f.host_name AS host_path,
         p.crc32, p.md5, p.sha1, p.sha256, p.product, p.version, p.maker, p.match,
         f.audit, f.seq, p.item
  FROM files f
  JOIN audits a ON a.audit = f.audit
  JOIN dos_paths d ON d.dos_path = f.directory
  LEFT JOIN dos_paths r ON r.dos_path = f.archive
  JOIN programs p ON p.program = f.program
  JOIN host_prefixes hp ON hp.host_prefix = f.host_prefix
  JOIN host_dirs hd ON hd.host_dir = f.host_dir;
)sql";

long long Pragma(Db& db, const char* name) {
  Statement query(db, (std::string("PRAGMA ") + name).c_str());
  return query.OneInteger().value_or(0);
}

}  // namespace

void PrepareInventory(Db& db) {
  // The cache is the memory a file database may use; an in-memory one keeps
  // every page anyway, and its sorts (which take the cache's size as their
  // budget) spill to temporary files early.
  const char* file = sqlite3_db_filename(db.handle(), "main");
  bool inMemory = !file || !*file;
  // A negative cache_size counts KiB rather than pages: -16384 is 16 MiB and -262144 is 256 MiB.
  db.Exec(inMemory ? "PRAGMA cache_size = -16384" : "PRAGMA cache_size = -262144");
  // SQLite ignores a change of foreign_keys inside a transaction, so this has to come before
  // BEGIN. With it off, the REFERENCES clauses in the schema are not enforced.
  db.Exec("PRAGMA temp.cache_size = -16384; PRAGMA temp_store = FILE; PRAGMA foreign_keys = OFF");
  // Looked at under the write lock, so two runs making one new file make it once.
  db.Exec("BEGIN IMMEDIATE");
  try {
    long long id = Pragma(db, "application_id");
    Statement tables(db, "SELECT count(*) FROM sqlite_master");
    // An id of 0 alone does not prove the database new, as many programs never set one; it must
    // also hold no tables.
    if (id == 0 && tables.OneInteger().value_or(0) != 0)
      throw DbError("the database holds tables of another program");
    if (id != 0 && id != kApplicationId) throw DbError("the database belongs to another program");
    if (id != 0 && Pragma(db, "user_version") > kSchemaVersion)
      throw DbError("the database was made by a later version of talvikon-report");
    if (id == 0) {
      db.Exec(kSchema);
      // Both marks live in the database header and are part of the transaction, so a rollback
      // takes them back together with the tables.
      db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId) +
               "; PRAGMA user_version = " + std::to_string(kSchemaVersion))
                  .c_str());
    }
    db.Exec("COMMIT");
  } catch (const DbError&) {
    db.Exec("ROLLBACK");
    throw;
  }
}

}  // namespace estate
