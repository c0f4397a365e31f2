// The inventory tests' fixture: an in-memory inventory to load CSV files
// into and query.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "estate/load/inventory_loader.h"
#include "estate/base/inventory_schema.h"
#include "estate/base/sqlite_db.h"
#include "estate_rows.h"

namespace estate_test {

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
