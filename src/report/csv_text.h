// The text of the CSV companion's cells, so that the file is valid UTF-8
// with no control character but the CR LF that end its rows, and no cell a
// spreadsheet would take for a formula. Used by the CSV writer
// (csv_listing.cpp) to build each row.
//
// - The program's own fields (drive, size, date, time, attribute letters)
//   stand as they are.
// - Names from directories and archives (directory, name, extension,
//   archive) are DOS text: CP437 in UTF-8, a control byte shown as '?' as
//   the listing shows it.
// - A host path keeps the host's bytes where they are UTF-8 and not control
//   characters; any other byte is written \xHH (two upper-case hex digits)
//   and a backslash \\, so that the path can be told back byte for byte. The
//   DOS path after "::" of a file inside an image is DOS text: CP437 in
//   UTF-8, its backslashes single, a control byte \xHH.
// - A text of a known-software source (a product, its version and maker)
//   is UTF-8 already: it stands as it is, a control character or a byte
//   that is no UTF-8 shown as '?'.
// - A name cell that would begin with =, +, -, @, tab or CR begins with a
//   quote (') before it (the OWASP rule against CSV injection).
// - A cell holding a comma, a quote, CR or LF is quoted (RFC 4180).
#pragma once
#include <cstddef>
#include <cstdint>

struct CsvRowText {
  char* text;
  size_t capacity;
  size_t length = 0;
  size_t cells = 0;
  bool cut = false;  // a cell did not fit: the row is not to be written
};

enum class CsvCell : uint8_t {
  kProgram,   // the program's own text
  kDosName,   // a name as DOS stores it
  kHostPath,  // hostLength bytes of the host's, then DOS text
  kText,      // UTF-8 text from elsewhere (a known product's names)
};

// Adds a cell (after a comma, unless it is the row's first).
void AddCsvCell(CsvRowText* row, CsvCell kind, const char* text, size_t hostLength = 0);
// Ends the row with CR LF.
void EndCsvRow(CsvRowText* row);
