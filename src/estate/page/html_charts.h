// Horizontal bar charts as inline SVG for the estate report: one bar per
// label, scaled to the largest value, the label at its left and the value at
// its end, the whole label in each bar's tooltip. Nothing is fetched and no
// script is needed to draw them. Called by the report's page writer.
#pragma once
#include <string>
#include <vector>

#include "estate/page/html_text.h"

namespace estate {

struct Bar {
  std::string label;
  long long value = 0;
};

// Writes <figure id="ID"> with the caption and the chart; a chart without
// bars says so instead of drawing an empty box.
void WriteBarChart(HtmlOut& out, const std::string& id, const std::string& caption,
                   const std::vector<Bar>& bars);

}  // namespace estate
