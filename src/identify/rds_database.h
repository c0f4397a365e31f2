// The RDS version 3 reader: NIST's SQLite database (tables FILE, PKG and
// MFG, hashes as upper-case hex), opened read-only and never changed. Its
// schema is read from the database; a lookup goes through an index or not
// at all. The RDS 2.x folder's index is read by the same reader, its hashes
// stored as bytes.
#pragma once
#include <memory>
#include <string>

#include "identify/known_source.h"
#include "identify/sqlite_db.h"

enum class HashForm : uint8_t {
  kUpperHexText,  // NIST's form: "A1B2...", CRC-32 as 8 digits
  kBinary,        // the folder index's: SHA-1 and MD5 as bytes, CRC-32 as a number
};

// Opens the database at path. Refused, with the reason in *error, when it
// is not an SQLite database, lacks a table or column of the RDS version 3
// schema (all of them named), or has no index that serves a lookup (then
// with the one sqlite3 command that makes the indexes); those two refusals
// are kNotUsable, any other kUnreadable.
std::unique_ptr<KnownSource> OpenRdsDatabase(const std::string& path, std::string* error,
                                             OpenRefusal* refusal = nullptr);

// The reader over a connection already open on a database of that shape.
std::unique_ptr<KnownSource> RdsReaderOver(SqliteDb db, HashForm form, const char* kind,
                                           const std::string& path, std::string* error,
                                           OpenRefusal* refusal = nullptr);

// The tables and columns the reader uses; "" when all are there, otherwise
// what is missing ("no table MFG; FILE has no column crc32").
std::string MissingRdsColumns(sqlite3* db, std::string* error);
