/*
 * Reads a CSV of products and seats, then works out from the database how many machines and files
 * fall under each. ReadLicences settles the columns on the first record, checks each row and
 * merges repeated products. LicencePositions matches the merged list against the items and counts
 * their holdings in the audits named by report_audits, which must be in place before the call. A
 * licence is known by its index in the list throughout that second step.
 */
#include "estate/page/licences.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "estate/base/csv_reader.h"

namespace estate {

namespace {

// Twelve digits fit easily in a long long, so the multiplication in ReadSeats cannot overflow.
constexpr size_t kMaxSeatDigits = 12;

std::string Trimmed(std::string_view text) {
  size_t from = text.find_first_not_of(" \t");
  if (from == std::string_view::npos) return {};
  size_t to = text.find_last_not_of(" \t");
  return std::string(text.substr(from, to - from + 1));
}

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

// Accepts digits only: an empty text, a sign, a decimal point or an inner blank is refused.
// Callers trim first. On failure seats may hold a partial number, so use it only after true.
bool ReadSeats(const std::string& text, long long& seats) {
  if (text.empty() || text.size() > kMaxSeatDigits) return false;
  seats = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    seats = seats * 10 + (c - '0');
  }
  return true;
}

// The defaults serve a file without a header, where the product comes first and the seats second.
struct LicenceColumns {
  size_t product = 0, seats = 1;
  bool header = false;
};

// The columns of the first record, which is a header unless its second
// field is a number of seats.
bool FindColumns(const CsvRecord& first, LicenceColumns& columns, std::string& error) {
  long long seats;
  // "Editor,5" is taken as data and leaves the default columns; "Editor,many" is taken for a
  // header and refused for lacking the names.
  if (first.fields.size() == 2 && ReadSeats(Trimmed(first.fields[1]), seats)) return true;
  bool product = false, seat = false;
  // Columns may stand in any order among others, which are ignored; a name that appears twice
  // takes its last place.
  for (size_t i = 0; i < first.fields.size(); ++i) {
    std::string name = AsciiLower(Trimmed(first.fields[i]));
    if (name == "product") product = true, columns.product = i;
    if (name == "seats") seat = true, columns.seats = i;
  }
  columns.header = true;
  if (product && seat) return true;
  error = "the header must name the columns product and seats";
  return false;
}

// The first spelling is kept: "Editor" with 5 and "EDITOR" with 3 become Editor with 8. Only ASCII
// letters are folded, the same rule as SQLite's NOCASE in the matching query.
void Add(std::vector<Licence>& licences, std::string product, long long seats) {
  std::string key = AsciiLower(product);
  for (Licence& licence : licences)
    if (AsciiLower(licence.product) == key) {
      licence.seats += seats;
      return;
    }
  licences.push_back({std::move(product), seats});
}

bool ReadRow(const CsvRecord& record, const LicenceColumns& columns, size_t fieldCount,
             std::vector<Licence>& licences, std::string& error) {
  // Checked before any field is read, since the column indexes are known to be valid only for a
  // record as long as the first.
  if (record.fields.size() != fieldCount) {
    error = std::to_string(record.fields.size()) + " fields where " + std::to_string(fieldCount) +
            " were expected";
    return false;
  }
  std::string product = Trimmed(record.fields[columns.product]);
  std::string seatText = Trimmed(record.fields[columns.seats]);
  long long seats;
  if (product.empty()) {
    error = "the product is empty";
    return false;
  }
  if (!ReadSeats(seatText, seats)) {
    error = "the seats \"" + seatText + "\" are not a whole number";
    return false;
  }
  Add(licences, std::move(product), seats);
  return true;
}

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

// On false, error says what went wrong and line where, with 0 for a file that could not be opened.
// Licences are added as rows are read, so those before a bad row remain in the vector. An empty
// file succeeds and adds none.
bool ReadLicences(const std::string& path, std::vector<Licence>& licences, std::string& error,
                  long& line) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  line = 0;
  if (!file) {
    error = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  CsvReader reader(file.get());
  CsvRecord record;
  LicenceColumns columns;
  size_t fieldCount = 0;
  bool first = true;
  while (reader.Next(record)) {
    line = record.line;
    if (first) {
      first = false;
      if (!FindColumns(record, columns, error)) return false;
      fieldCount = record.fields.size();
      // A header is used up here; without one the first record goes on to ReadRow as data.
      if (columns.header) continue;
    }
    if (!ReadRow(record, columns, fieldCount, licences, error)) return false;
  }
  // The loop ends on a read error as well as at the end of the file, so the two are told apart
  // here.
  if (reader.failed()) {
    line = reader.errorLine();
    error = reader.error();
    return false;
  }
  return true;
}

std::vector<LicencePosition> LicencePositions(Db& db, const std::vector<Licence>& licences) {
  std::vector<LicencePosition> positions;
  // Positions keep the order of the licences, so an index into one serves for the other.
  for (const Licence& licence : licences) positions.push_back({licence.product, licence.seats});
  if (licences.empty()) return positions;
  // The items each licence matches (a scan of the items), then all the
  // licences' holders in one pass over the holdings.
  db.Exec(
      "DROP TABLE IF EXISTS temp.licence_items;"
      "CREATE TEMP TABLE licence_items (item INTEGER, licence INTEGER, "
      "PRIMARY KEY (item, licence)) WITHOUT ROWID");
  // An item with a known product matches by that alone. Otherwise its file name is compared: name
  // EDIT with extension COM matches "edit.com", and an empty extension adds no dot.
  Statement match(db,
                  "INSERT INTO licence_items SELECT item, ?2 FROM items "
                  "WHERE product = ?1 COLLATE NOCASE OR (product IS NULL AND name || CASE WHEN "
                  "extension = '' THEN '' ELSE '.' || extension END = ?1 COLLATE NOCASE)");
  for (size_t i = 0; i < licences.size(); ++i)
    match.Bind(1, licences[i].product).Bind(2, static_cast<long long>(i)).Run();
  // Holdings are counted by audit: one audit holding two matching items with 1 and 2 copies gives
  // one machine and three files. A licence that matches nothing gets no row here, so its position
  // stays as it was created.
  Statement count(db,
                  "SELECT l.licence, count(DISTINCT h.audit), sum(h.copies) FROM report_audits r "
                  "JOIN holdings h ON h.audit = r.audit JOIN licence_items l ON l.item = h.item "
                  "GROUP BY l.licence");
  while (count.Step()) {
    LicencePosition& position = positions[count.Integer(0)];
    position.machines = count.Integer(1);
    position.files = count.Integer(2);
  }
  return positions;
}

}  // namespace estate
