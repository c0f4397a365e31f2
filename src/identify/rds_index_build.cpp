// NSRLMfg.txt, NSRLProd.txt and NSRLFile.txt into the index's tables. A
// product is a row of NSRLProd.txt (the same ProductCode comes once for each
// operating system and language); a file row's package is the first product
// row of its ProductCode and OpSystemCode, or else the first of its
// ProductCode.
#include "identify/rds_index_build.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

#include "identify/csv_records.h"
#include "identify/known_text.h"
#include "identify/sqlite_db.h"

namespace {

constexpr char kTables[] =
    "DROP TABLE IF EXISTS FILE; DROP TABLE IF EXISTS PKG; DROP TABLE IF EXISTS MFG;"
    "CREATE TABLE MFG(manufacturer_id TEXT, name TEXT);"
    "CREATE TABLE PKG(package_id INTEGER PRIMARY KEY, name TEXT, version TEXT,"
    " manufacturer_id TEXT, product_code INTEGER, os TEXT);"
    "CREATE TABLE FILE(sha1 BLOB, md5 BLOB, crc32 INTEGER, file_name TEXT, file_size INTEGER,"
    " package_id INTEGER);";
// Made after the rows are in: one sort each instead of a tree kept in order.
constexpr char kIndexes[] =
    "CREATE INDEX idx_FILE_sha1 ON FILE(sha1); CREATE INDEX idx_FILE_crc32 ON FILE(crc32);"
    "CREATE INDEX idx_MFG_manufacturer_id ON MFG(manufacturer_id);";

bool ParseNumber(std::string_view text, int64_t* value) {
  auto parsed = std::from_chars(text.data(), text.data() + text.size(), *value);
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() &&
         *value >= 0;
}

// A line that is not a row is counted and passed over; the build goes on.
bool Skip(RdsBuildCounts* counts) {
  ++counts->skipped;
  return true;
}

// The product rows of each ProductCode: their OpSystemCode and package_id.
using Packages = std::unordered_map<int64_t, std::vector<std::pair<std::string, int64_t>>>;

int64_t PackageOf(const Packages& packages, int64_t code, std::string_view os) {
  auto found = packages.find(code);
  if (found == packages.end()) return 0;
  for (const auto& [productOs, id] : found->second)
    if (productOs == os) return id;
  return found->second.front().second;
}

// Each row of a text file, its header row passed over; false on a read error.
template <typename Row>
bool EachRow(const std::string& path, const char* firstHeader, RdsBuildCounts* counts,
             std::string* error, Row row) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  CsvRecords records(file, false);
  std::vector<std::string_view> fields;
  bool ok = true;
  while (ok && records.Next(&fields)) {
    if (fields.size() == 1 && fields[0].empty()) continue;
    if (records.line() == 1 && fields[0] == firstHeader) continue;
    if (records.malformed()) {
      Skip(counts);
      continue;
    }
    ok = row(fields);
  }
  if (ok && records.readError()) {
    *error = path + ": read error";
    ok = false;
  }
  std::fclose(file);
  return ok;
}

bool Stepped(sqlite3* db, SqliteStatement& insert, std::string* error) {
  bool done = insert.Step() == SQLITE_DONE;
  if (!done) *error = SqliteMessage(db);
  insert.Clear();
  return done;
}

bool LoadMakers(sqlite3* db, const std::string& path, RdsBuildCounts* counts, std::string* error) {
  SqliteStatement insert;
  if (!insert.Prepare(db, "INSERT INTO MFG VALUES (?1, ?2)", error)) return false;
  return EachRow(path, "MfgCode", counts, error, [&](const std::vector<std::string_view>& row) {
    if (row.size() != 2) return Skip(counts);
    insert.BindText(1, row[0]);
    insert.BindText(2, row[1]);
    return Stepped(db, insert, error);
  });
}

bool LoadProducts(sqlite3* db, const std::string& path, Packages* packages, RdsBuildCounts* counts,
                  std::string* error) {
  SqliteStatement insert;
  if (!insert.Prepare(db, "INSERT INTO PKG VALUES (?1, ?2, ?3, ?4, ?5, ?6)", error)) return false;
  return EachRow(path, "ProductCode", counts, error, [&](const std::vector<std::string_view>& row) {
    int64_t code = 0;
    if (row.size() != 7 || !ParseNumber(row[0], &code)) return Skip(counts);
    int64_t id = static_cast<int64_t>(++counts->products);
    (*packages)[code].emplace_back(std::string(row[3]), id);
    insert.BindInt(1, id);
    insert.BindText(2, row[1]);
    insert.BindText(3, row[2]);
    insert.BindText(4, row[4]);
    insert.BindInt(5, code);
    insert.BindText(6, row[3]);
    return Stepped(db, insert, error);
  });
}

// "SHA-1","MD5","CRC32","FileName","FileSize","ProductCode","OpSystemCode","SpecialCode"
bool BindFileRow(SqliteStatement& insert, const std::vector<std::string_view>& row,
                 const Packages& packages) {
  uint8_t sha1[20], md5[16], crc[4];
  int64_t size = 0, code = 0;
  bool hasSha1 = IsHexDigest(row[0], 40), hasCrc = IsHexDigest(row[2], 8);
  if ((!hasSha1 && !row[0].empty()) || (!hasCrc && !row[2].empty()) ||
      !ParseNumber(row[4], &size) || !ParseNumber(row[5], &code))
    return false;
  if (hasSha1 && DecodeHex(row[0], sha1)) insert.BindBlob(1, sha1, sizeof sha1);
  // The MD5 is only ever compared for rows without a SHA-1.
  if (!hasSha1 && IsHexDigest(row[1], 32) && DecodeHex(row[1], md5))
    insert.BindBlob(2, md5, sizeof md5);
  if (hasCrc && DecodeHex(row[2], crc))
    insert.BindInt(3, int64_t{crc[0]} << 24 | crc[1] << 16 | crc[2] << 8 | crc[3]);
  insert.BindText(4, row[3]);
  insert.BindInt(5, size);
  if (int64_t package = PackageOf(packages, code, row[6])) insert.BindInt(6, package);
  return true;
}

bool LoadFiles(sqlite3* db, const std::string& path, const Packages& packages,
               RdsBuildCounts* counts, std::string* error) {
  SqliteStatement insert;
  if (!insert.Prepare(db, "INSERT INTO FILE VALUES (?1, ?2, ?3, ?4, ?5, ?6)", error)) return false;
  return EachRow(path, "SHA-1", counts, error, [&](const std::vector<std::string_view>& row) {
    if (row.size() != 8 || !BindFileRow(insert, row, packages)) {
      insert.Clear();
      return Skip(counts);
    }
    ++counts->files;
    return Stepped(db, insert, error);
  });
}

}  // namespace

bool BuildRdsIndex(sqlite3* db, const RdsFolderFiles& folder, RdsBuildCounts* counts,
                   std::string* error) {
  *counts = RdsBuildCounts{};
  Packages packages;
  return SqliteExec(db, kTables, error) && LoadMakers(db, folder.makers, counts, error) &&
         LoadProducts(db, folder.products, &packages, counts, error) &&
         LoadFiles(db, folder.files, packages, counts, error) && SqliteExec(db, kIndexes, error);
}
