/*
 * Recognises an audit CSV by its header and loads its rows into a KnownTable that serves lookups.
 * LooksLikeMastersCsv reads the first line with a simple splitter, while OpenMastersCsv reads the
 * whole file through CsvRecords and finds its columns by name, so their order does not matter.
 * RowEntry turns each row into a KnownEntry. The load is all or nothing: the first row that cannot
 * be used ends it, and the caller gets an error instead of a partly filled table.
 */
#include "identify/masters_csv.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "identify/csv_records.h"
#include "identify/known_table.h"

namespace {

// Bounds the read when a file has no line break near its start. Columns past this many bytes of
// header are not seen.
constexpr size_t kHeaderLimit = 4096;
// Present in every CSV the program writes.
constexpr const char* kAuditColumns[] = {"drive", "directory",  "name",   "extension",
                                         "size",  "attributes", "archive"};

// Quotes are dropped, not parsed, so a comma inside a quoted name would still split it. The list
// starts with one name, so an empty line gives a single empty name.
std::vector<std::string> HeaderNames(const std::string& line) {
  std::vector<std::string> names(1);
  for (char c : line) {
    if (c == ',') {
      names.emplace_back();
    } else if (c != '"' && c != '\r') {
      names.back() += c;
    }
  }
  return names;
}

int ColumnOf(const std::vector<std::string>& names, const char* name) {
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<int>(i);
  return -1;
}

// A cell the writer guarded against spreadsheet formulas, back to its text.
std::string Unguarded(std::string_view cell) {
  // The quote goes only when a formula character follows it: '=A1 becomes =A1, but 'TIS stays as
  // it is.
  if (cell.size() >= 2 && cell[0] == '\'' &&
      std::string_view("=+-@\t\r").find(cell[1]) != std::string_view::npos)
    cell.remove_prefix(1);
  return std::string(cell);
}

// Positions in the row, -1 for a column the header lacks. OpenMastersCsv lets only md5 through as
// -1, which is why RowEntry tests that one alone.
struct Columns {
  int machine, name, extension, size, crc32, md5, sha1;
};

// fields must be as long as the header, since the positions in at are used unchecked;
// OpenMastersCsv compares the counts first.
bool RowEntry(const std::vector<std::string_view>& fields, const Columns& at, KnownEntry* entry) {
  std::string_view size = fields[at.size];
  // from_chars stops at the first character that is not part of the number, so the end pointer is
  // compared too: 12a parses as 12 but is refused.
  auto parsed = std::from_chars(size.data(), size.data() + size.size(), entry->size);
  if (size.empty() || parsed.ec != std::errc() || parsed.ptr != size.data() + size.size())
    return false;
  std::string extension = Unguarded(fields[at.extension]);
  // EDIT and COM give EDIT.COM; with an empty extension no dot is added.
  entry->dosName = Unguarded(fields[at.name]) + (extension.empty() ? "" : "." + extension);
  entry->product = Unguarded(fields[at.machine]);
  entry->crc32 = std::string(fields[at.crc32]);
  entry->md5 = at.md5 >= 0 ? std::string(fields[at.md5]) : "";
  entry->sha1 = std::string(fields[at.sha1]);
  return true;
}

}  // namespace

CsvLook LooksLikeMastersCsv(const std::string& path, std::string* why) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  char c;
  while (line.size() < kHeaderLimit && in.get(c) && c != '\n') line += c;
  std::vector<std::string> names = HeaderNames(line);
  // Tested before the hash and machine columns, so a CSV from elsewhere is kOther and *why stays
  // untouched.
  for (const char* column : kAuditColumns)
    if (ColumnOf(names, column) < 0) return CsvLook::kOther;
  if (ColumnOf(names, "sha1") < 0 || ColumnOf(names, "crc32") < 0) {
    *why = "a TALVIKON CSV without the hash columns; make the audit of the masters with --hash";
    return CsvLook::kAuditWithoutUse;
  }
  if (ColumnOf(names, "machine") < 0) {
    *why = "a TALVIKON CSV without the machine column, which names the product";
    return CsvLook::kAuditWithoutUse;
  }
  return CsvLook::kMasters;
}

std::unique_ptr<KnownSource> OpenMastersCsv(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  CsvRecords records(file, true);
  std::vector<std::string_view> fields;
  std::vector<std::string> names;
  // The names are copied because fields holds views, and the same vector is filled again for each
  // row. An empty file leaves names empty and is refused below.
  if (records.Next(&fields))
    for (std::string_view field : fields) names.emplace_back(field);
  Columns at{ColumnOf(names, "machine"), ColumnOf(names, "name"),  ColumnOf(names, "extension"),
             ColumnOf(names, "size"),    ColumnOf(names, "crc32"), ColumnOf(names, "md5"),
             ColumnOf(names, "sha1")};
  if (at.machine < 0 || at.name < 0 || at.extension < 0 || at.size < 0 || at.crc32 < 0 ||
      at.sha1 < 0) {
    std::fclose(file);
    *error = path + ": not a TALVIKON CSV made with --hash";
    return nullptr;
  }
  auto table = std::make_unique<KnownTable>("TALVIKON CSV");
  std::string problem;
  // Setting problem is what ends the loop, so the message is about the first bad row.
  while (problem.empty() && records.Next(&fields)) {
    KnownEntry entry;
    if (fields.size() == 1 && fields[0].empty()) continue;  // a blank line
    if (fields.size() != names.size() || records.malformed()) {
      problem = "the row on line " + std::to_string(records.line()) + " has " +
                std::to_string(fields.size()) + " fields where the header has " +
                std::to_string(names.size());
    } else if (!RowEntry(fields, at, &entry)) {
      problem = "the row on line " + std::to_string(records.line()) + " has no size";
    } else {
      table->Add(std::move(entry));
    }
  }
  // Next also ends the loop when reading fails; without this test a file cut short by an error
  // would pass as a smaller set.
  if (problem.empty() && records.readError()) problem = "read error";
  std::fclose(file);
  if (!problem.empty()) {
    *error = path + ": " + problem;
    return nullptr;
  }
  return table;
}
