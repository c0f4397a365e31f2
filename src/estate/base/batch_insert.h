// Rows for one table gathered and written many to a statement: a bulk load
// spends most of its time running statements, and one INSERT of many rows
// costs little more than one of a single row. The values are copied, so the
// rows may outlive the texts they came from. Used by the inventory store for
// the files and the holdings; Flush before anything reads the table.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "estate/base/sqlite_db.h"

namespace estate {

class BatchInsert {
 public:
  // head is "INSERT INTO t (a, b, c)", tail what follows the VALUES (an
  // upsert clause, or "").
  BatchInsert(Db& db, const std::string& head, int columns, const std::string& tail = "");
  ~BatchInsert() = default;

  // The next row's values, columns of them, in order.
  BatchInsert& Value(long long number);
  BatchInsert& Value(std::string_view text);
  BatchInsert& Null();
  // Ends the row; writes the batch when it is full.
  void EndRow();
  // Writes every row gathered.
  void Flush();

 private:
  struct Cell {
    enum Kind { kNumber, kText, kNull } kind = kNull;
    long long number = 0;
    std::string text;
  };
  void Write(Statement& statement, size_t firstRow, size_t rows);
  Cell& NextCell();

  int columns_;
  Statement many_, one_;
  std::vector<Cell> cells_;  // rows of columns_ cells, reused
  size_t used_ = 0;          // cells filled
};

}  // namespace estate
