// The summary section: the licence positions first (when a licence file was
// given), then the estate's numbers and the machines not audited lately.
#include <string>

#include "estate/page/html_sections.h"

namespace estate {

namespace {

// The verdict comes before the table, so the positions are walked twice, first for the totals and
// then for the rows.
void WriteLicences(HtmlOut& out, const std::vector<LicencePosition>& positions) {
  long long overProducts = 0, overMachines = 0;
  // Only products over their seats are added, so spare seats of one never offset another. Excesses
  // of 3, 0 and 2 give "2 of 3 licensed products are over-deployed, by 5 machines in all"; a
  // machine involved in both products is counted in both.
  for (const LicencePosition& p : positions)
    if (p.over() > 0) ++overProducts, overMachines += p.over();
  out << "<h3>Licences</h3>\n<p id=\"licence-verdict\">";
  if (overProducts == 0)
    out << "No licensed product is deployed on more machines than it has seats.";
  else
    out << overProducts << " of " << static_cast<long long>(positions.size())
        << " licensed products are over-deployed, by " << overMachines
        << (overMachines == 1 ? " machine" : " machines") << " in all.";
  out << "</p>\n<table id=\"licences\" class=\"sortable\"><thead><tr><th>Product</th>"
         "<th data-sort=\"num\">Seats</th><th data-sort=\"num\">Machines</th>"
         "<th data-sort=\"num\">Over-deployed</th><th data-sort=\"num\">Files</th></tr>"
         "</thead><tbody>\n";
  for (const LicencePosition& p : positions) {
    out << (p.over() > 0 ? "<tr class=\"over\"><td>" : "<tr><td>");
    out.Text(p.product) << "</td><td class=\"n\">" << p.seats << "</td><td class=\"n\">"
                        << p.machines << "</td><td class=\"n\">" << p.over()
                        << "</td><td class=\"n\">" << p.files << "</td></tr>\n";
  }
  out << "</tbody></table>\n";
}

// The id and heading go out as markup without escaping, so pass only literals that are valid HTML.
void Row(HtmlOut& out, const char* id, const char* heading, long long value) {
  out << "<tr><th>" << heading << "</th><td class=\"n\" id=\"" << id << "\">" << value
      << "</td></tr>\n";
}

// Expects the estate table still open: it adds the last row and closes the table itself, then
// lists the stale machines below it.
void WriteStale(HtmlOut& out, const std::vector<MachineFacts>& machines,
                const ReportSettings& settings) {
  long long stale = 0;
  for (const MachineFacts& m : machines) stale += m.stale;
  out << "<tr><th>Machines whose latest audit is before ";
  out.Text(settings.staleBefore) << "</th><td class=\"n\" id=\"stale\">" << stale
                                 << "</td></tr>\n</tbody></table>\n";
  if (stale == 0) return;
  out << "<p>Not audited since before ";
  out.Text(settings.staleBefore) << ":</p>\n<ul id=\"stale-machines\">\n";
  long long shown = 0;
  for (const MachineFacts& m : machines) {
    if (!m.stale) continue;
    // The count before the increment is compared, so exactly rows machines are named. With rows at
    // 1000 and 1003 stale, the next one found prints "and 3 more" and ends the list; with exactly
    // 1000 stale the line never appears.
    if (shown++ == settings.rows) {
      out << "<li>and " << stale - settings.rows << " more</li>\n";
      break;
    }
    out << "<li>";
    out.Text(m.machine) << ", last audited ";
    out.Text(m.auditedAt) << "</li>\n";
  }
  out << "</ul>\n";
}

}  // namespace

// Writes from facts already read and makes no queries. The table opened for the estate is closed
// on one of two paths, here or in WriteStale, depending on whether a stale date was set.
void WriteSummary(HtmlOut& out, const EstateSummary& summary,
                  const std::vector<MachineFacts>& machines, const ReportSettings& settings,
                  const std::vector<LicencePosition>* positions) {
  out << "<section id=\"summary\">\n<h2>Summary</h2>\n";
  if (positions) WriteLicences(out, *positions);
  out << "<h3>The estate</h3>\n<table id=\"estate\"><tbody>\n";
  Row(out, "machines", "Machines", summary.machines);
  Row(out, "audits", "Audits loaded", summary.audits);
  Row(out, "disks", "Disks (drives with programs listed)", summary.disks);
  Row(out, "files", "Program files", summary.files);
  Row(out, "programs", "Distinct programs and products", summary.distinctPrograms);
  out << "<tr><th>Audited</th><td id=\"audited\">";
  // An estate without machines has no dates to show, and equal first and last audits are given
  // once instead of as a range.
  if (summary.machines == 0)
    out << "never";
  else if (summary.firstAudit == summary.lastAudit)
    out.Text(summary.firstAudit);
  else
    out.Text(summary.firstAudit) << " to " << Escaped(summary.lastAudit);
  out << "</td></tr>\n";
  // Without a date nothing can be stale, so the row is left out instead of showing 0.
  if (settings.staleBefore.empty()) {
    out << "</tbody></table>\n";
  } else {
    WriteStale(out, machines, settings);
  }
  out << "<p class=\"note\">Each machine counts with its latest audit; the database holds "
         "every audit loaded.</p>\n</section>\n";
}

}  // namespace estate
