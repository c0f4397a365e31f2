/*
 * Gathers rows cell by cell in one reused array and writes them through two prepared statements,
 * one for a full batch and one for a single row. The destructor writes nothing, so the caller must
 * end with Flush.
 */
#include "estate/base/batch_insert.h"

namespace estate {

namespace {

constexpr size_t kRowsPerStatement = 64;

// Three columns and two rows give "(?, ?, ?), (?, ?, ?)" after VALUES.
std::string InsertSql(const std::string& head, int columns, size_t rows, const std::string& tail) {
  std::string row = "(";
  for (int c = 0; c < columns; ++c) row += c == 0 ? "?" : ", ?";
  row += ")";
  std::string sql = head + " VALUES " + row;
  for (size_t r = 1; r < rows; ++r) sql += ", " + row;
  return sql + " " + tail;
}

}  // namespace

BatchInsert::BatchInsert(Db& db, const std::string& head, int columns, const std::string& tail)
    : columns_(columns),
      many_(db, InsertSql(head, columns, kRowsPerStatement, tail).c_str()),
      one_(db, InsertSql(head, columns, 1, tail).c_str()),
      cells_(kRowsPerStatement * columns) {}

BatchInsert::Cell& BatchInsert::NextCell() { return cells_[used_++]; }

BatchInsert& BatchInsert::Value(long long number) {
  Cell& cell = NextCell();
  cell.kind = Cell::kNumber;
  cell.number = number;
  return *this;
}

BatchInsert& BatchInsert::Value(std::string_view text) {
  Cell& cell = NextCell();
  cell.kind = Cell::kText;
  cell.text.assign(text);
  return *this;
}

BatchInsert& BatchInsert::Null() {
  NextCell().kind = Cell::kNull;
  return *this;
}

// Only an exact match triggers the write, so each row must have been given exactly columns_
// values.
void BatchInsert::EndRow() {
  if (used_ == cells_.size()) Flush();
}

void BatchInsert::Write(Statement& statement, size_t firstRow, size_t rows) {
  // Parameters count from 1, row after row, in the order of the cells.
  int index = 1;
  for (size_t i = firstRow * columns_; i < (firstRow + rows) * columns_; ++i, ++index) {
    const Cell& cell = cells_[i];
    if (cell.kind == Cell::kNumber)
      statement.Bind(index, cell.number);
    else if (cell.kind == Cell::kText)
      statement.Bind(index, cell.text);
    else
      statement.BindNull(index);
  }
  statement.Run();
}

void BatchInsert::Flush() {
  size_t rows = used_ / columns_;
  if (rows == kRowsPerStatement) {
    Write(many_, 0, rows);
  } else {
    // The large statement has a fixed number of placeholders, so a part batch goes row by row: 10
    // rows run one_ ten times.
    for (size_t r = 0; r < rows; ++r) Write(one_, r, 1);
  }
  used_ = 0;
}

}  // namespace estate
