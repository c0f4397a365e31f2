/*
 * Draws a bar chart as rows of SVG, one row per bar in the order given. WriteBarChart makes a
 * first pass for the largest value and the height, since the opening svg tag needs its size before
 * any row is written. WriteBar then places each row by its index and scales it against that
 * largest value.
 */
#include "estate/page/html_charts.h"

#include <algorithm>

namespace estate {

namespace {

constexpr int kWidth = 760;
constexpr int kLabelWidth = 230;  // the labels' column, right-aligned to its edge
constexpr int kValueWidth = 70;   // room for the value after the longest bar
constexpr int kBarHeight = 16;
constexpr int kRowHeight = 22;
constexpr int kTop = 6;
constexpr size_t kLabelChars = 30;
constexpr char kBarColour[] = "#2f6f9f";

void WriteBar(HtmlOut& out, const Bar& bar, int row, long long largest) {
  int span = kWidth - kLabelWidth - kValueWidth;
  // The bars share 760 - 230 - 70 = 460 pixels, so 50 against a largest of 200 gives 115. The
  // check keeps a chart of zeros from dividing by zero.
  int length = largest > 0 ? static_cast<int>(bar.value * span / largest) : 0;
  // A small count stays visible: 1 of 1000 rounds down to 0 and is drawn 1 pixel wide.
  if (bar.value > 0 && length < 1) length = 1;
  int y = kTop + row * kRowHeight;
  int textY = y + kBarHeight - 4;
  out << "<g><title>";
  out.Text(bar.label) << ": " << bar.value << "</title>";
  out << "<text x=\"" << static_cast<long long>(kLabelWidth - 6) << "\" y=\""
      << static_cast<long long>(textY) << "\" text-anchor=\"end\">";
  // The blanks keep label and value apart where the chart is read as text.
  out.Text(Shortened(bar.label, kLabelChars)) << "</text> ";
  out << "<rect class=\"bar\" x=\"" << static_cast<long long>(kLabelWidth) << "\" y=\""
      << static_cast<long long>(y) << "\" width=\"" << static_cast<long long>(length)
      << "\" height=\"" << static_cast<long long>(kBarHeight) << "\" fill=\"" << kBarColour
      << "\"/> ";
  out << "<text x=\"" << static_cast<long long>(kLabelWidth + length + 4) << "\" y=\""
      << static_cast<long long>(textY) << "\">" << bar.value << "</text></g>\n";
}

}  // namespace

void WriteBarChart(HtmlOut& out, const std::string& id, const std::string& caption,
                   const std::vector<Bar>& bars) {
  out << "<figure class=\"chart\" id=\"" << id << "\"><figcaption>";
  out.Text(caption) << "</figcaption>\n";
  if (bars.empty()) {
    out << "<p>Nothing to chart.</p></figure>\n";
    return;
  }
  long long largest = 0;
  // Starting from 0 leaves the largest at 0 when no value is positive, which WriteBar expects.
  for (const Bar& bar : bars) largest = std::max(largest, bar.value);
  // Three bars need 2 * 6 + 3 * 22 = 78 pixels.
  long long height = kTop * 2 + static_cast<long long>(bars.size()) * kRowHeight;
  out << "<svg role=\"img\" width=\"" << static_cast<long long>(kWidth) << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << static_cast<long long>(kWidth) << " " << height
      << "\" font-family=\"sans-serif\" font-size=\"12\" aria-label=\"";
  out.Text(caption) << "\">\n";
  for (size_t i = 0; i < bars.size(); ++i) WriteBar(out, bars[i], static_cast<int>(i), largest);
  out << "</svg></figure>\n";
}

}  // namespace estate
