// Fixtures of the estate tests: CSV files in the format talvikon --csv
// writes (header, CR LF rows), and an in-memory inventory to load them into.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "estate/inventory_loader.h"
#include "estate/inventory_schema.h"
#include "estate/sqlite_db.h"

namespace estate_test {

constexpr char kFullHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path,crc32,md5,sha1,sha256,product,version,maker,match\r\n";
constexpr char kPlainHeader[] =
    "machine,audited_at,drive,directory,name,extension,size,date,time,attributes,archive,"
    "host_path\r\n";
// Before machine and audited_at were written.
constexpr char kOldHeader[] =
    "drive,directory,name,extension,size,date,time,attributes,archive,host_path\r\n";

// Rows joined with CR LF after each.
inline std::string Rows(const std::vector<std::string>& rows) {
  std::string out;
  for (const std::string& row : rows) out += row + "\r\n";
  return out;
}

// An inventory in memory, its schema made; times in UTC.
struct Inventory {
  Inventory() : db(":memory:") {
    setenv("TZ", "UTC", 1);
    tzset();
    estate::PrepareInventory(db);
  }
  estate::FileLoad Load(const std::string& path) {
    estate::InventoryLoader loader(db);
    return loader.Load(path);
  }
  // Every row of a query, its columns joined by '|' (NULL as "NULL").
  std::vector<std::string> Query(const char* sql) {
    estate::Statement query(db, sql);
    std::vector<std::string> rows;
    while (query.Step()) {
      std::string row;
      for (int c = 0; c < query.Columns(); ++c) {
        if (c > 0) row += '|';
        row += query.IsNull(c) ? "NULL" : query.Text(c);
      }
      rows.push_back(row);
    }
    return rows;
  }
  long long Number(const char* sql) { return estate::Statement(db, sql).OneInteger().value_or(-1); }
  estate::Db db;
};

}  // namespace estate_test
