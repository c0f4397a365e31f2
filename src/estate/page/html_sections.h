// The sections of the estate report's page, each written from facts already
// read: the summary (licence positions first), the table of distinct
// programs and products, and the machines with their files. Called by the
// report's page writer only.
#pragma once
#include <vector>

#include "estate/page/estate_facts.h"
#include "estate/page/html_report.h"
#include "estate/page/html_text.h"
#include "estate/page/licences.h"

namespace estate {

void WriteSummary(HtmlOut& out, const EstateSummary& summary,
                  const std::vector<MachineFacts>& machines, const ReportSettings& settings,
                  const std::vector<LicencePosition>* positions);

void WriteProgramsTable(HtmlOut& out, const std::vector<ItemFacts>& items, long long total);

// The machines' table, then a section for each machine with its files.
void WriteMachines(HtmlOut& out, Db& db, const std::vector<MachineFacts>& machines,
                   const ReportSettings& settings, bool withProducts);

}  // namespace estate
