// The rows of the audits' CSV files, as the loader takes them: which column
// is which (found by the header's names, so older files without the machine,
// audited_at, hash or known-software columns load too), and one record turned
// into an InventoryRow with its fields checked and the formula guard undone.
// Called by the inventory loader only.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "estate/base/csv_reader.h"

namespace estate {

enum Column : int {
  kMachine,
  kAuditedAt,
  kDrive,
  kDirectory,
  kName,
  kExtension,
  kSize,
  kDate,
  kTime,
  kAttributes,
  kArchive,
  kHostPath,
  kCrc32,
  kMd5,
  kSha1,
  kSha256,
  kProduct,
  kVersion,
  kMaker,
  kMatch,
  kColumnCount
};

// The header's names of the columns, in the order above.
extern const std::array<const char*, kColumnCount> kColumnNames;

struct ColumnMap {
  std::array<int, kColumnCount> field{};  // the field of each column; -1: absent
  size_t fieldCount = 0;                  // fields in every row
  bool has(Column c) const { return field[c] >= 0; }
};

// One row's fields; an absent column reads as "". The views point into the
// record (or are literals) and last as long as it does.
struct InventoryRow {
  std::array<std::string_view, kColumnCount> text;
  long long size = 0;
};

// Reads one file's records: the header first, then each data row, checked
// against the header (its field count, the size, date, time, stamp and hash
// forms) with the formula guard undone.
class InventoryRowReader {
 public:
  // False with the problem in error when a column every file has is
  // missing or a column is named twice; other names are passed over.
  bool MapHeader(const CsvRecord& header, std::string& error);
  bool Read(const CsvRecord& record, InventoryRow& row, std::string& error);
  const ColumnMap& map() const { return map_; }

 private:
  bool CheckForms(const InventoryRow& row, std::string& error);
  ColumnMap map_;
  std::string checkedStamp_;  // the last audited_at found good: rows repeat it
};

// The text of a guarded cell: one leading ' taken off where the next
// character is = + - @ tab or CR, as the writer put it there.
std::string_view Unguarded(std::string_view cell);

}  // namespace estate
