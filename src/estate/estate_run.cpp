/*
 * Carries out one run from checked options to exit status. RunEstateReport reads the licences and
 * checks the output name before it opens the database, so a mistake in either leaves no new
 * database file behind. The CSV files are then loaded in a single transaction, and only after its
 * commit is the page written from the database. Problems go to standard error through Say, the
 * closing summary to standard output.
 */
#include "estate/estate_run.h"

#include <cstdio>
#include <filesystem>

#include "estate/base/audit_time.h"
#include "estate/page/html_report.h"
#include "estate/page/html_text.h"
#include "estate/load/inventory_loader.h"
#include "estate/base/inventory_schema.h"
#include "estate/page/licences.h"
#include "estate/page/report_output.h"
#include "estate/base/sqlite_db.h"

namespace estate {

namespace {

constexpr char kProgram[] = "talvikon-report";

void Say(const std::string& where, long line, const std::string& what) {
  std::string place = line > 0 ? where + ":" + std::to_string(line) : where;
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, Shown(place).c_str(), Shown(what).c_str());
}

struct LoadTotals {
  long long rows = 0, skippedRows = 0;
  int audits = 0, skippedAudits = 0, failedFiles = 0;
};

// The callback prints a file's notes even when the file failed, but a failed file adds only to
// failedFiles, not to the row and audit totals.
LoadTotals LoadAll(Db& db, const std::vector<std::string>& files) {
  LoadTotals totals;
  InventoryLoader loader(db);
  loader.LoadFiles(files, [&](size_t index, const FileLoad& load) {
    const std::string& path = files[index];
    for (const std::string& note : load.notes) Say(path, 0, note);
    if (!load.error.empty()) {
      Say(path, load.errorLine, load.error);
      ++totals.failedFiles;
      return;
    }
    totals.rows += load.rows;
    totals.skippedRows += load.skippedRows;
    totals.audits += load.audits;
    totals.skippedAudits += load.skippedAudits;
  });
  return totals;
}

// The output must not be one of the run's own files, and the offered name
// is never replaced.
bool OutputAllowed(const EstateOptions& options) {
  // The database and the licence file count as inputs too, so -o cannot name either of them.
  std::vector<std::string> inputs = options.csvFiles;
  inputs.push_back(options.db);
  inputs.push_back(options.licences);
  std::string same = SameFileAmong(options.output, inputs);
  if (!same.empty()) {
    Say(options.output, 0, "is " + same + ", an input of this run: it is not replaced");
    return false;
  }
  std::error_code error;
  // The overload with an error code is used so that a failed look-up does not throw; only DbError
  // is caught further up.
  if (!options.outputNamed && std::filesystem::exists(options.output, error)) {
    Say(options.output, 0, "exists: name the page with -o to replace it");
    return false;
  }
  return true;
}

// One bad file undoes the whole load, though the others are still read so that their errors are
// reported in the same run. A DbError leaves without the ROLLBACK; closing the connection then
// undoes the open transaction.
int Load(Db& db, const EstateOptions& options, LoadTotals& totals) {
  db.Exec("BEGIN IMMEDIATE");
  totals = LoadAll(db, options.csvFiles);
  if (totals.failedFiles > 0) {
    db.Exec("ROLLBACK");
    std::fprintf(stderr,
                 "%s: %d of %zu files could not be loaded: nothing was loaded and no "
                 "page written\n",
                 kProgram, totals.failedFiles, options.csvFiles.size());
    return 1;
  }
  db.Exec("COMMIT");
  return 0;
}

int Report(Db& db, const EstateOptions& options, const std::vector<Licence>& licences,
           const LoadTotals& totals) {
  // The values go in by position, so their order has to follow the declaration of ReportSettings.
  ReportSettings settings{options.staleBefore,       options.rows, options.machineRows,
                          !options.licences.empty(), licences,     NowStamp()};
  std::string error;
  bool written = WriteReplacing(
      options.output, [&](std::FILE* file) { return WriteReport(db, settings, file); }, error);
  if (!written) {
    Say(options.output, 0, "cannot be written: " + error);
    return 1;
  }
  long long machines = Statement(db, "SELECT count(*) FROM report_audits").OneInteger().value_or(0);
  std::string said = Counted(totals.audits, "audit", "audits") + " loaded (" +
                     Counted(totals.rows, "row", "rows") + ") from " +
                     Counted(static_cast<long long>(options.csvFiles.size()), "file", "files");
  if (totals.skippedAudits > 0)
    said += "; " + std::to_string(totals.skippedAudits) + " already loaded (" +
            Counted(totals.skippedRows, "row", "rows") + ") not counted again";
  std::printf("%s\n%s: %s\n", said.c_str(), Shown(options.output).c_str(),
              Counted(machines, "machine", "machines").c_str());
  // Output is buffered, so a full disk or closed pipe may show only at the flush; the status is
  // then 1 although the page has been written.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::string Shown(std::string_view text) {
  std::string shown(text);
  // Keeps each message on one line: "a", a line feed and "b" become "a?b". Without the cast, bytes
  // from 0x80 up would be negative where char is signed and UTF-8 letters would turn into question
  // marks.
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

int RunEstateReport(const EstateOptions& options) {
  std::vector<Licence> licences;
  if (!options.licences.empty()) {
    std::string error;
    long line = 0;
    if (!ReadLicences(options.licences, licences, error, line)) {
      Say(options.licences, line, error);
      return 1;
    }
  }
  if (!OutputAllowed(options)) return 1;
  std::string where = options.db.empty() ? std::string("the inventory") : options.db;
  try {
    Db db(options.db.empty() ? ":memory:" : options.db);
    // Commits its own transaction before Load begins another, as SQLite does not nest them; a new
    // file therefore keeps its empty tables even when the load is rolled back.
    PrepareInventory(db);
    LoadTotals totals;
    if (Load(db, options, totals) != 0) return 1;
    return Report(db, options, licences, totals);
  } catch (const DbError& error) {
    Say(where, 0, error.what());
    return 1;
  }
}

}  // namespace estate
