// The tables of distinct programs and of machines, and each machine's files.
#include <string>

#include "estate/page/html_sections.h"

namespace estate {

namespace {

// For text from the database; it is escaped here, so callers pass it raw.
void Cell(HtmlOut& out, std::string_view text) {
  out << "<td>";
  out.Text(text) << "</td>";
}

// The class aligns the digits to the right; the sorting script goes by the heading's data-sort,
// not by this class.
void NumberCell(HtmlOut& out, long long value) { out << "<td class=\"n\">" << value << "</td>"; }

// A limited table says what it leaves out; what is singular and plural.
void LimitNote(HtmlOut& out, const char* one, const char* many, long long shown, long long total,
               const char* order) {
  out << "<p class=\"note\">";
  // The order phrase follows the number shown: 20 of 45 machines reads "The 20 first by name of 45
  // machines". When everything is shown the note is just "45 machines."
  if (shown < total)
    out << "The " << shown << " " << order << " of " << Counted(total, one, many)
        << "; the database holds them all.";
  else
    out << Counted(total, one, many) << ".";
  out << "</p>\n";
}

// Writes one of two kinds of row under the same seven headings: a known product, or a single
// program with its own name, extension, size and date.
void WriteItem(HtmlOut& out, const ItemFacts& item) {
  out << "<tr>";
  if (!item.product.empty()) {
    out << "<td>";
    out.Text(item.product);
    // Gives "(Maker; version 2.1)", "(Maker)" or "(version 2.1)", and no brackets when both parts
    // are empty.
    if (!item.maker.empty() || !item.versions.empty()) {
      out << " <small>(";
      out.Text(item.maker);
      if (!item.maker.empty() && !item.versions.empty()) out << "; ";
      if (!item.versions.empty()) out << "version " << Escaped(item.versions);
      out << ")</small>";
    }
    // A product may cover many files, so it has no single extension, size or date. The three empty
    // cells keep the later columns under their headings.
    out << "</td><td></td><td class=\"n\"></td><td></td>";
  } else {
    Cell(out, item.name);
    Cell(out, item.extension);
    NumberCell(out, item.size);
    Cell(out, item.date);
  }
  NumberCell(out, item.machines);
  NumberCell(out, item.copies);
  out << "<td>";
  for (size_t i = 0; i < item.holders.size(); ++i) {
    if (i > 0) out << ", ";
    out.Text(item.holders[i]);
  }
  // With otherHolders at 7 the cell ends " and 7 more" after the names.
  if (item.otherHolders > 0) out << " and " << item.otherHolders << " more";
  out << "</td></tr>\n";
}

// The index counts from 1 and must equal the number WriteMachines puts in that machine's section
// id, or the link leads to the wrong section.
void WriteMachineRow(HtmlOut& out, const MachineFacts& m, size_t index) {
  out << (m.stale ? "<tr class=\"stale\">" : "<tr>") << "<td><a href=\"#m"
      << static_cast<long long>(index) << "\">";
  out.Text(m.machine) << "</a></td>";
  Cell(out, m.stale ? m.auditedAt + " (stale)" : m.auditedAt);
  NumberCell(out, m.audits);
  NumberCell(out, m.disks);
  NumberCell(out, m.files);
  NumberCell(out, m.programs);
  out << "</tr>\n";
}

// The row limit must already be settled: WriteReport replaces the negative default before it gets
// here.
void WriteFiles(HtmlOut& out, Db& db, const MachineFacts& m, const ReportSettings& settings,
                bool withProducts) {
  // Files are queried machine by machine, so only one machine's list is held in memory at a time.
  std::vector<FileFacts> files = FilesOf(db, m.audit, settings.machineRows);
  // The machine's own total is compared with the rows returned, so the note tells when the limit
  // has cut the list.
  LimitNote(out, "program file", "program files", static_cast<long long>(files.size()), m.files,
            "first in listing order");
  if (files.empty()) return;
  // Not marked sortable, so the script leaves these tables in listing order.
  out << "<table class=\"files\"><thead><tr><th>Name</th><th>Ext</th><th>Size</th>"
         "<th>Date</th><th>Time</th><th>Attr</th><th>Directory (archive)</th>"
      << (withProducts ? "<th>Product</th>" : "") << "</tr></thead><tbody>\n";
  for (const FileFacts& f : files) {
    out << "<tr>";
    Cell(out, f.name);
    Cell(out, f.extension);
    NumberCell(out, f.size);
    Cell(out, f.date);
    Cell(out, f.time);
    Cell(out, f.attributes);
    // For a file inside an archive, the archive takes the place of the directory.
    Cell(out, f.archive.empty() ? f.directory : f.archive);
    // Must follow the same flag as the heading above, or cells and headings would no longer line
    // up.
    if (withProducts) Cell(out, f.version.empty() ? f.product : f.product + " " + f.version);
    out << "</tr>\n";
  }
  out << "</tbody></table>\n";
}

}  // namespace

// The total covers all distinct items, while the list may be cut; LimitNote needs both. The items
// must come with the most widely held first, as the note says so.
void WriteProgramsTable(HtmlOut& out, const std::vector<ItemFacts>& items, long long total) {
  out << "<section id=\"programs\">\n<h2>Distinct programs and products</h2>\n";
  LimitNote(out, "distinct program or product", "distinct programs and products",
            static_cast<long long>(items.size()), total, "held by the most machines");
  out << "<p class=\"note\">A known product is one row whatever its files; any other program "
         "is one row for each name, extension, size and date.</p>\n"
         "<table id=\"programs-table\" class=\"sortable\"><thead><tr>"
         "<th>Program or product</th><th>Ext</th><th data-sort=\"num\">Size</th><th>Date</th>"
         "<th data-sort=\"num\">Machines</th><th data-sort=\"num\">Files</th><th>Held by</th>"
         "</tr></thead><tbody>\n";
  for (const ItemFacts& item : items) WriteItem(out, item);
  out << "</tbody></table>\n</section>\n";
}

void WriteMachines(HtmlOut& out, Db& db, const std::vector<MachineFacts>& machines,
                   const ReportSettings& settings, bool withProducts) {
  long long total = static_cast<long long>(machines.size());
  // One limit serves both the table and the sections below, so each link in the table finds its
  // section.
  long long shown = total < settings.rows ? total : settings.rows;
  out << "<section id=\"machines\">\n<h2>Machines</h2>\n";
  LimitNote(out, "machine", "machines", shown, total, "first by name");
  out << "<table id=\"machines-table\" class=\"sortable\"><thead><tr><th>Machine</th>"
         "<th>Latest audit</th><th data-sort=\"num\">Audits</th><th data-sort=\"num\">Disks</th>"
         "<th data-sort=\"num\">Files</th><th data-sort=\"num\">Programs</th></tr></thead>"
         "<tbody>\n";
  for (long long i = 0; i < shown; ++i) WriteMachineRow(out, machines[i], i + 1);
  out << "</tbody></table>\n";
  for (long long i = 0; i < shown; ++i) {
    const MachineFacts& m = machines[i];
    // Numbered from the position, so machines[0] gets id m1, the target of the first row's link.
    // An id made from the name would have to cope with whatever characters the name holds.
    out << "<section class=\"machine\" id=\"m" << i + 1 << "\">\n<h3>";
    out.Text(m.machine) << "</h3>\n<p class=\"machine-summary\">Latest audit ";
    out.Text(m.auditedAt) << (m.stale ? " (stale)" : "") << "; "
                          << Counted(m.disks, "disk", "disks") << ", "
                          << Counted(m.files, "program file", "program files") << ", " << m.programs
                          << " distinct.</p>\n";
    WriteFiles(out, db, m, settings, withProducts);
    out << "</section>\n";
  }
  out << "</section>\n";
}

}  // namespace estate
