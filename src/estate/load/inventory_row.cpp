/*
 * Turns CSV records into InventoryRow values, refusing those whose fields are not of the right
 * form. MapHeader has to succeed first: it fills map_, by which Read finds each column's field,
 * whatever order the header has them in. Read then copies the views, takes the guard off, parses
 * the size and hands the row to CheckForms. The first problem found ends the work, with false
 * returned and the reason in error.
 */
#include "estate/load/inventory_row.h"

#include <cstring>

#include "estate/base/audit_time.h"

namespace estate {

const std::array<const char*, kColumnCount> kColumnNames = {
    "machine", "audited_at", "drive",      "directory", "name",      "extension", "size",
    "date",    "time",       "attributes", "archive",   "host_path", "crc32",     "md5",
    "sha1",    "sha256",     "product",    "version",   "maker",     "match"};

namespace {

// Every file the program ever wrote has these.
constexpr Column kRequired[] = {kDrive, kDirectory, kName,       kExtension, kSize,
                                kDate,  kTime,      kAttributes, kArchive,   kHostPath};

// Cells taken from names, which the writer guards against spreadsheet formulas.
constexpr Column kGuarded[] = {kMachine,  kDirectory, kName,    kExtension, kArchive,
                               kHostPath, kProduct,   kVersion, kMaker};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// True for empty text as well, so callers settle the length first.
bool AllDigits(std::string_view text) {
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// The size test comes first and keeps the indexing and the substr calls within the text.
bool IsTime(std::string_view t) {
  return t.size() == 8 && t[2] == ':' && t[5] == ':' && AllDigits(t.substr(0, 2)) &&
         AllDigits(t.substr(3, 2)) && AllDigits(t.substr(6, 2));
}

// Lower-case hex of the given length, or empty.
bool IsHash(std::string_view text, size_t length) {
  static const auto kHex = [] {
    std::array<bool, 256> hex{};
    for (char c : std::string_view("0123456789abcdef")) hex[static_cast<unsigned char>(c)] = true;
    return hex;
  }();
  // A file without this hash passes, and so does a column the header lacks, since Read gives it as
  // "".
  if (text.empty()) return true;
  if (text.size() != length) return false;
  for (char c : text)
    if (!kHex[static_cast<unsigned char>(c)]) return false;
  return true;
}

bool ReadSize(std::string_view text, long long& size) {
  // Eighteen digits reach at most 999999999999999999, which fits a long long, so the loop below
  // cannot overflow. A sign or a space fails AllDigits.
  if (text.empty() || text.size() > 18 || !AllDigits(text)) return false;
  size = 0;
  for (char c : text) size = size * 10 + (c - '0');
  return true;
}

}  // namespace

std::string_view Unguarded(std::string_view cell) {
  // strchr also matches the terminating zero of its list, hence the separate test for '\0'. So
  // '=A1 becomes =A1, while 'abc and a lone ' stay as they are.
  if (cell.size() >= 2 && cell[0] == '\'' && std::strchr("=+-@\t\r", cell[1]) && cell[1] != '\0')
    cell.remove_prefix(1);
  return cell;
}

bool InventoryRowReader::MapHeader(const CsvRecord& header, std::string& error) {
  ColumnMap& map = map_;
  map.field.fill(-1);
  // Counts the columns with unknown names too, since each row has a field for them.
  map.fieldCount = header.fields.size();
  for (size_t i = 0; i < header.fields.size(); ++i) {
    for (int c = 0; c < kColumnCount; ++c) {
      if (header.fields[i] != kColumnNames[c]) continue;
      if (map.field[c] >= 0) {
        error = std::string("the header names the column ") + kColumnNames[c] + " twice";
        return false;
      }
      map.field[c] = static_cast<int>(i);
    }
  }
  for (Column c : kRequired) {
    if (map.has(c)) continue;
    error = std::string("the header has no ") + kColumnNames[c] +
            " column (is this a talvikon CSV file?)";
    return false;
  }
  return true;
}

bool InventoryRowReader::Read(const CsvRecord& record, InventoryRow& row, std::string& error) {
  const ColumnMap& map = map_;
  // Equal counts also keep every index in map.field within this record.
  if (record.fields.size() != map.fieldCount) {
    error = std::to_string(record.fields.size()) + " fields where the header has " +
            std::to_string(map.fieldCount);
    return false;
  }
  for (int c = 0; c < kColumnCount; ++c)
    row.text[c] = map.field[c] >= 0 ? record.fields[map.field[c]] : std::string_view();
  // Only the view's start moves; the record's own characters are untouched.
  for (Column c : kGuarded) row.text[c] = Unguarded(row.text[c]);
  if (!ReadSize(row.text[kSize], row.size)) {
    error = "the size \"" + std::string(row.text[kSize]) + "\" is not a number of bytes";
    return false;
  }
  return CheckForms(row, error);
}
bool InventoryRowReader::CheckForms(const InventoryRow& row, std::string& error) {
  const ColumnMap& map = map_;
  auto bad = [&](Column c) {
    error = std::string("the ") + kColumnNames[c] + " \"" + std::string(row.text[c]) +
            "\" is not of the form expected";
    return false;
  };
  if (!IsDate(row.text[kDate])) return bad(kDate);
  if (!IsTime(row.text[kTime])) return bad(kTime);
  if (map.has(kAuditedAt) && row.text[kAuditedAt] != checkedStamp_) {
    if (!StampToUtc(row.text[kAuditedAt])) return bad(kAuditedAt);
    // Kept as a string of its own, because the view ends with its record.
    checkedStamp_ = row.text[kAuditedAt];
  }
  // The column may be missing altogether, but where it exists each row must fill it.
  if (map.has(kMachine) && row.text[kMachine].empty()) {
    error = "the machine is empty";
    return false;
  }
  constexpr std::pair<Column, size_t> kHashes[] = {
      {kCrc32, 8}, {kMd5, 32}, {kSha1, 40}, {kSha256, 64}};
  // AppendKeyField relies on this check when it packs two hex digits into each byte.
  for (auto [column, length] : kHashes)
    if (!IsHash(row.text[column], length)) return bad(column);
  return true;
}

}  // namespace estate
