/*
 * Gathers the estate's facts from the database and writes them as one page, front to back, through
 * a single HtmlOut. WriteReport selects the audits, reads summary, machines, items and licence
 * positions into memory, and only then starts the markup. The charts and the section writers work
 * from those facts, except that the machines' section still queries each machine's files while the
 * page is being written. A failed write does not stop the work; it shows in the result of the last
 * Flush.
 */
#include "estate/page/html_report.h"

#include <algorithm>

#include "estate/page/estate_facts.h"
#include "estate/page/html_charts.h"
#include "estate/page/html_sections.h"
#include "platform/version.h"

namespace estate {

namespace {

constexpr size_t kMachineBars = 40;
constexpr size_t kWidespreadBars = 20;
// Passed to WidespreadItems as the number of holders to name for each item; the table adds the
// others as a count.
constexpr long long kHoldersNamed = 5;

// Nothing may be fetched: the policy forbids every source but the page's own.
constexpr char kHead[] = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="generator" content="talvikon-report )";

// Class names here are a contract with the section writers: n, over, stale, note and sortable must
// match what they put in their markup.
constexpr char kStyle[] = R"(<style>
body { font-family: sans-serif; margin: 1em 2em; color: #111; background: #fff; }
table { border-collapse: collapse; margin: 0.5em 0 1em; }
th, td { border: 1px solid #bbb; padding: 2px 6px; text-align: left; vertical-align: top; }
thead th { background: #e8eef4; }
table.sortable thead th { cursor: pointer; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.n { text-align: right; font-variant-numeric: tabular-nums; }
tr.over td, tr.stale td { background: #fde2e1; }
.note { color: #444; font-size: 90%; }
figure.chart { margin: 1em 0; }
figcaption { font-weight: bold; margin-bottom: 0.3em; }
</style>
)";

// Written at the end of the body, so the tables exist when it looks for them. A click sorts
// upwards unless the column is already ascending, then downwards. Columns marked data-sort="num"
// compare as numbers, with an empty cell counting as 0; the others compare as lower-case text.
// Appending a row that is already in the table moves it, so nothing is duplicated.
constexpr char kScript[] = R"(<script>
(function () {
  function key(row, i, num) {
    var t = row.cells[i] ? row.cells[i].textContent : '';
    return num ? (parseFloat(t.replace(/,/g, '')) || 0) : t.toLowerCase();
  }
  document.querySelectorAll('table.sortable').forEach(function (table) {
    var heads = table.querySelectorAll('thead th');
    heads.forEach(function (th, i) {
      th.tabIndex = 0;
      th.title = 'Sort by this column';
      function sort() {
        var num = th.getAttribute('data-sort') === 'num', body = table.tBodies[0];
        var up = th.getAttribute('aria-sort') !== 'ascending';
        heads.forEach(function (h) { h.removeAttribute('aria-sort'); });
        th.setAttribute('aria-sort', up ? 'ascending' : 'descending');
        var rows = Array.prototype.slice.call(body.rows);
        rows.sort(function (a, b) {
          var x = key(a, i, num), y = key(b, i, num);
          return (x < y ? -1 : x > y ? 1 : 0) * (up ? 1 : -1);
        });
        rows.forEach(function (r) { body.appendChild(r); });
      }
      th.addEventListener('click', sort);
      th.addEventListener('keydown', function (e) { if (e.key === 'Enter') sort(); });
    });
  });
})();
</script>
)";

void WriteCharts(HtmlOut& out, const std::vector<MachineFacts>& machines,
                 const std::vector<ItemFacts>& items) {
  // Sorting pointers leaves the machines themselves in their order, which the machines' table and
  // its links rely on later.
  std::vector<const MachineFacts*> byFiles;
  for (const MachineFacts& m : machines) byFiles.push_back(&m);
  // A stable sort keeps machines with equal file counts in the order they came.
  std::stable_sort(
      byFiles.begin(), byFiles.end(),
      [](const MachineFacts* a, const MachineFacts* b) { return a->files > b->files; });
  std::vector<Bar> perMachine;
  for (size_t i = 0; i < byFiles.size() && i < kMachineBars; ++i)
    perMachine.push_back({byFiles[i]->machine, byFiles[i]->files});
  std::string caption = "Program files per machine";
  // With 45 machines the caption ends "(the 40 of 45 machines with the most)"; up to 40 it claims
  // no limit.
  if (machines.size() > kMachineBars)
    caption += " (the " + std::to_string(kMachineBars) + " of " + std::to_string(machines.size()) +
               " machines with the most)";
  // The first items are taken as they come, so the caption holds only if the caller passes them
  // with the most widespread first.
  std::vector<Bar> widespread;
  for (size_t i = 0; i < items.size() && i < kWidespreadBars; ++i)
    widespread.push_back({items[i].Label(), items[i].machines});
  out << "<section id=\"charts\">\n<h2>Charts</h2>\n";
  WriteBarChart(out, "chart-machines", caption, perMachine);
  WriteBarChart(out, "chart-widespread",
                "The most widespread programs and products (machines holding each)", widespread);
  out << "</section>\n";
}

// Decides whether the files' tables get a Product column at all. No result row counts as no
// product.
bool AnyProductKnown(Db& db) {
  return Statement(db, "SELECT EXISTS (SELECT 1 FROM items WHERE product IS NOT NULL)")
             .OneInteger()
             .value_or(0) != 0;
}

}  // namespace

// With 300 machines, 20000 / 300 gives 66 rows each; 50 machines would give 400, cut to 100; 5000
// would give 4, raised to 10. Above 2000 machines the minimum therefore takes the total past
// 20,000. No machines returns early, as the division needs a positive count.
long long DefaultMachineRows(long long machines) {
  constexpr long long kMost = 100, kLeast = 10, kAll = 20000;
  if (machines <= 0) return kMost;
  return std::clamp(kAll / machines, kLeast, kMost);
}

bool WriteReport(Db& db, const ReportSettings& settings, std::FILE* file) {
  // Keep this ahead of the reads below; the licence query, for one, joins report_audits.
  SelectReportAudits(db);
  EstateSummary summary = Summarise(db);
  std::vector<MachineFacts> machines = Machines(db, settings.staleBefore);
  // The chart wants its 20 bars even when the tables are shorter: with rows at 5, 20 items are
  // read, all are charted and the table gets 5.
  long long itemRows = std::max<long long>(settings.rows, kWidespreadBars);
  std::vector<ItemFacts> items = WidespreadItems(db, itemRows, kHoldersNamed);
  std::vector<LicencePosition> positions;
  if (settings.withLicences) positions = LicencePositions(db, settings.licences);

  HtmlOut out(file);
  // The head's text stops inside the generator's content attribute; the version and the quote
  // written here close it.
  out << kHead << kProgramVersion << "\">\n<title>Software estate: " << summary.machines
      << (summary.machines == 1 ? " machine" : " machines") << "</title>\n"
      << kStyle << "</head>\n<body>\n<h1>Software estate</h1>\n<p class=\"note\">Made by "
      << "talvikon-report " << kProgramVersion << " at ";
  out.Text(settings.madeAt) << ".</p>\n<nav><a href=\"#summary\">Summary</a> | "
                               "<a href=\"#charts\">Charts</a> | "
                               "<a href=\"#programs\">Programs</a> | "
                               "<a href=\"#machines\">Machines</a></nav>\n";
  // A null pointer leaves the licences out, whereas an empty list still prints their heading and
  // verdict.
  WriteSummary(out, summary, machines, settings, settings.withLicences ? &positions : nullptr);
  WriteCharts(out, machines, items);
  std::vector<ItemFacts> tableItems(
      items.begin(), items.begin() + std::min<long long>(items.size(), settings.rows));
  WriteProgramsTable(out, tableItems, summary.distinctPrograms);
  // The settings are const, so the default goes into a copy. Only a negative value is replaced,
  // and the default is worked out from all machines, not just those the row limit lets through.
  ReportSettings shown = settings;
  if (shown.machineRows < 0)
    shown.machineRows = DefaultMachineRows(static_cast<long long>(machines.size()));
  WriteMachines(out, db, machines, shown, AnyProductKnown(db));
  out << kScript << "</body>\n</html>\n";
  // The destructor flushes too, but its result is lost, so the last piece has to be written here
  // for a failure to be reported. The file remains the caller's to close.
  return out.Flush();
}

}  // namespace estate
