// The page in real browsers: headless Chromium's DOM gives the summary's
// numbers and the tables' rows, its screenshot shows the bars drawn inside
// the charts' boxes, a click sorts a table, and w3m shows the tables at 80
// columns. Names from the disks stay text.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <sstream>

#include "estate_command.h"
#include "estate_rows.h"

namespace {

using estate_test::kFullHeader;
using estate_test::Lines;
using estate_test::Ran;
using estate_test::Rows;
using estate_test::RunIn;

// Stands as a product name in the estate. Written unescaped into the page, it would become an
// element and the DOM dump would hold "<img".
const std::string kHostile = "<img src=x onerror=alert(1)>";

// Builds one CSV line. Only the machine is quoted, so no other argument may hold a comma, a quote
// or a line break. The drive is the first two characters of the directory: "C:\WP51\" gives "C:".
std::string Row(const std::string& machine, const std::string& stamp, const std::string& dir,
                const std::string& name, const std::string& ext, int size,
                const std::string& product = "") {
  std::string quotedMachine = "\"" + machine + "\"";
  return quotedMachine + "," + stamp + "," + dir.substr(0, 2) + "," + dir + "," + name + "," + ext +
         "," + std::to_string(size) + ",1991-01-01,00:00:00,---a,,/srv/" + name + ",,,,," +
         product + ",,,";
}

// Three machines, one audited twice and not lately; a product, a file of no
// known product on every machine, and hostile texts.
void WriteEstate(const e2e::TempDir& dir) {
  // The desk's stamp is 08:00 UTC on the 20th, so it is still the later of the two. Old server has
  // two audits, and X.EXE stands only in the earlier one, so X.EXE turning up in a count or a
  // table shows that a superseded audit was read.
  const std::string desk = "2026-12-20T09:00:00+01:00", lab = "2026-12-19T10:00:00Z";
  dir.write("estate.csv",
            kFullHeader +
                Rows({Row("Front desk", desk, "C:\\WP51\\", "WP", "EXE", 300, "WordPerfect"),
                      Row("Front desk", desk, "C:\\DOS\\", "EDIT", "COM", 100),
                      Row("Front desk", desk, "D:\\TOOLS\\", "SHELL", "EXE", 50, kHostile),
                      Row("Lab <b>2</b>", lab, "C:\\WP\\", "WPWIN", "EXE", 400, "WordPerfect"),
                      Row("Lab <b>2</b>", lab, "C:\\DOS\\", "EDIT", "COM", 100),
                      Row("Old server", "2025-12-01T08:00:00Z", "C:\\", "X", "EXE", 10),
                      Row("Old server", "2026-01-05T08:00:00Z", "C:\\DOS\\", "EDIT", "COM", 100),
                      Row("Old server", "2026-01-05T08:00:00Z", "C:\\", "APP", "EXE", 2000)}));
  // One product with fewer seats than machines, and one with seats that no machine uses, which
  // must still get its row.
  dir.write("licences.csv", "product,seats\r\nWordPerfect,1\r\nLotus 1-2-3,5\r\n");
}

// TALVIKON_CHROMIUM names another browser binary (one that is not there
// counts as none).
std::string Chromium() {
  // A set variable is final: if its file cannot be executed the result is empty, without falling
  // back to the search below.
  if (const char* set = std::getenv("TALVIKON_CHROMIUM")) return access(set, X_OK) == 0 ? set : "";
  return estate_test::FindTool({"chromium", "chromium-browser"});
}

// Chromium on a page, with a fresh profile: --dump-dom, or a screenshot.
Ran Browse(const e2e::TempDir& dir, const std::string& page, const std::string& what) {
  // Characters 2 to 5 of the switch keep two runs in one directory apart: "--dump-dom" gives
  // "dump" and "--screenshot=..." gives "scre". The switch must therefore start with its two
  // dashes.
  std::string profile = dir / ("profile-" + std::to_string(getpid()) + what.substr(2, 4));
  // Window size, scale factor and hidden scrollbars are the same for every run, so a box measured
  // in a DOM run fits the pixels of a separate screenshot run. The scale factor of 1 makes one CSS
  // pixel one image pixel.
  std::vector<std::string> argv = {Chromium(),
                                   "--headless",
                                   "--disable-gpu",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile,
                                   "--window-size=1000,2400",
                                   "--force-device-scale-factor=1",
                                   "--hide-scrollbars",
                                   what,
                                   "file://" + dir / page};
  // Chromium does not start as root with its sandbox on. The switch goes right after the program's
  // own name.
  if (geteuid() == 0) argv.insert(argv.begin() + 1, "--no-sandbox");
  return RunIn(dir, argv);
}

std::string Unescaped(std::string text) {
  // "&amp;" comes last, so that the text "&amp;lt;" ends as "&lt;". Were it first, the new "&lt;"
  // would be decoded again to "<".
  const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"},    {"&gt;", ">"},
                                                          {"&quot;", "\""}, {"&#39;", "'"},
                                                          {"&nbsp;", " "},  {"&amp;", "&"}};
  for (auto [entity, plain] : entities)
    for (size_t at; (at = text.find(entity)) != std::string::npos;)
      text.replace(at, std::strlen(entity), plain);
  return text;
}

// Tags go before entities are decoded. "Lab &lt;b&gt;2&lt;/b&gt;" gives "Lab <b>2</b>"; in the
// other order the decoded tags would be stripped too, leaving "Lab 2".
std::string TextOf(const std::string& html) {
  return Unescaped(std::regex_replace(html, std::regex("<[^>]*>"), ""));
}

// The rows of the table with the id, each as its cells' texts.
std::vector<std::vector<std::string>> TableRows(const std::string& dom, const std::string& id) {
  // The closing quote is part of the search, so "programs" does not find "programs-table". A
  // missing id makes the later searches fail as well, and the result is an empty table.
  size_t from = dom.find("id=\"" + id + "\"");
  size_t body = dom.find("<tbody>", from), end = dom.find("</tbody>", body);
  if (from == std::string::npos || body == std::string::npos) return {};
  std::string rows = dom.substr(body, end - body);
  std::vector<std::vector<std::string>> table;
  // The lazy groups stop at the first closing tag; greedy ones would run on to the last and join
  // the rows. The dot matches no line break, so a row has to stand on one line to be found.
  std::regex row("<tr[^>]*>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>");
  for (std::sregex_iterator r(rows.begin(), rows.end(), row), none; r != none; ++r) {
    // A named copy, because the inner iterator keeps pointing into the string for as long as it
    // runs.
    std::string cells = (*r)[1];
    std::vector<std::string> texts;
    for (std::sregex_iterator c(cells.begin(), cells.end(), cell); c != none; ++c)
      texts.push_back(TextOf((*c)[1]));
    table.push_back(texts);
  }
  return table;
}

// Reads up to the first closing tag after the id, so the element should hold plain text. The id
// goes into the pattern unescaped. "(missing)" tells an absent element from an empty one.
std::string ById(const std::string& dom, const std::string& id) {
  std::smatch found;
  std::regex element("id=\"" + id + "\"[^>]*>(.*?)</");
  return std::regex_search(dom, found, element) ? TextOf(found[1]) : "(missing)";
}

// Each test makes its own report in its own directory. A failed assertion in SetUp keeps the
// test's body from running, so the tests can rely on the page being there.
class ReportPage : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteEstate(dir_);
    // The cut-off falls between Old server's latest audit in January and the other machines' in
    // December, so exactly one machine is stale.
    Ran ran = estate_test::Report(dir_, {"--licences", "licences.csv", "--stale-before",
                                         "2026-06-01", "-o", "estate.html", "estate.csv"});
    ASSERT_EQ(ran.status, 0) << ran.err;
    page_ = dir_.read("estate.html");
  }
  e2e::TempDir dir_;
  // The page as the program wrote it; tests that need an extra script put it into a copy.
  std::string page_;
};

// The totals follow from the latest audits alone, except for the count of audits. Files are 3 + 2
// + 2 = 7, disks are C: and D: on Front desk and one C: on each other machine, 4 in all, and the
// programs are EDIT, WordPerfect, the hostile product and APP.
TEST_F(ReportPage, ChromiumReadsTheSummaryAndTheTablesFromTheDom) {
  std::string chromium = Chromium();
  REQUIRE_TOOL(chromium, "chromium");
  Ran dom = Browse(dir_, "estate.html", "--dump-dom");
  ASSERT_EQ(dom.status, 0) << dom.err;
  const std::pair<const char*, const char*> summary[] = {
      {"machines", "3"},
      {"audits", "4"},
      {"disks", "4"},
      {"files", "7"},
      {"programs", "4"},
      {"stale", "1"},
      {"audited", "2026-01-05T08:00:00Z to 2026-12-20T09:00:00+01:00"},
      {"licence-verdict", "1 of 2 licensed products are over-deployed, by 1 machine in all."}};
  for (auto [id, value] : summary) EXPECT_EQ(ById(dom.out, id), value) << id;
  using Table = std::vector<std::vector<std::string>>;
  // After the name come seats, machines, over-deployed and files: WordPerfect has 1 seat on 2
  // machines, so 1 over.
  EXPECT_EQ(TableRows(dom.out, "licences"),
            (Table{{"WordPerfect", "1", "2", "1", "2"}, {"Lotus 1-2-3", "5", "0", "0", "0"}}));
  // The most widely held come first, and the two held once follow by name, "<" sorting before "A".
  // WP.EXE and WPWIN.EXE share the WordPerfect row, whose extension, size and date stay blank
  // because its files differ.
  EXPECT_EQ(
      TableRows(dom.out, "programs-table"),
      (Table{{"EDIT", "COM", "100", "1991-01-01", "3", "3", "Front desk, Lab <b>2</b>, Old server"},
             {"WordPerfect", "", "", "", "2", "2", "Front desk, Lab <b>2</b>"},
             {kHostile, "", "", "", "1", "1", "Front desk"},
             {"APP", "EXE", "2000", "1991-01-01", "1", "1", "Old server"}}));
  // The numbers are audits, disks, files and distinct files. Old server shows 2 audits but only
  // the 2 files of the later one.
  EXPECT_EQ(TableRows(dom.out, "machines-table"),
            (Table{{"Front desk", "2026-12-20T09:00:00+01:00", "1", "2", "3", "3"},
                   {"Lab <b>2</b>", "2026-12-19T10:00:00Z", "1", "1", "2", "2"},
                   {"Old server", "2026-01-05T08:00:00Z (stale)", "2", "1", "2", "2"}}));
  // The hostile texts are text: no element came of them.
  EXPECT_EQ(dom.out.find("<img"), std::string::npos);
  EXPECT_EQ(dom.out.find("<b>"), std::string::npos);
  // The name must also be present in its escaped form; otherwise a page that dropped it would pass
  // the two checks above.
  EXPECT_NE(dom.out.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
}

TEST_F(ReportPage, IsSelfContained) {
  // Nothing to fetch: no source, link or address other than its own anchors.
  EXPECT_FALSE(std::regex_search(page_, std::regex("(src|href)=\"[^#]")));
  // The last alternative catches addresses without a scheme. It also matches a script comment
  // whose slashes are followed directly by a small letter.
  EXPECT_FALSE(std::regex_search(page_, std::regex("https?:|ftp:|file:|//[a-z]")));
  EXPECT_EQ(page_.find("url("), std::string::npos);
  EXPECT_EQ(page_.find("@import"), std::string::npos);
  // This content policy makes the browser refuse every kind of load that the policy does not
  // expressly allow.
  EXPECT_NE(page_.find("default-src 'none'"), std::string::npos);
}

TEST_F(ReportPage, AClickOnAHeadingSortsTheTable) {
  std::string chromium = Chromium();
  REQUIRE_TOOL(chromium, "chromium");
  // Placed at the end of the body, the script runs once the table and the scripts before it have
  // been parsed. It clicks the first heading, the name column.
  std::string click =
      "<script>document.querySelector('#programs-table th').click();</script></body>";
  std::string sorted = page_;
  // Replaces the 7 characters of the last "</body>"; the added text brings its own closing tag.
  sorted.replace(sorted.rfind("</body>"), 7, click);
  dir_.write("sorted.html", sorted);
  Ran dom = Browse(dir_, "sorted.html", "--dump-dom");
  ASSERT_EQ(dom.status, 0) << dom.err;
  std::vector<std::string> first;
  for (const auto& row : TableRows(dom.out, "programs-table")) first.push_back(row[0]);
  // Ascending by name. Unsorted, EDIT would be first, so this order shows that the click took
  // effect.
  EXPECT_EQ(first, (std::vector<std::string>{kHostile, "APP", "EDIT", "WordPerfect"}));
}

// Limited tables say what they leave out; the totals count everything.
TEST(ReportPageLimits, TablesAreLimitedAndTheTotalsKept) {
  e2e::TempDir dir;
  WriteEstate(dir);
  // The first limit cuts both the programs and the machines table to 2 rows; the second cuts each
  // machine's own file listing to 1.
  Ran ran = estate_test::Report(
      dir, {"--rows", "2", "--machine-rows", "1", "-o", "estate.html", "estate.csv"});
  ASSERT_EQ(ran.status, 0) << ran.err;
  std::string page = dir.read("estate.html");
  EXPECT_EQ(ById(page, "machines"), "3");
  EXPECT_EQ(ById(page, "files"), "7");
  EXPECT_EQ(ById(page, "programs"), "4");
  EXPECT_EQ(TableRows(page, "programs-table").size(), 2u);
  EXPECT_EQ(TableRows(page, "machines-table").size(), 2u);
  std::vector<std::string> summaries;
  // One paragraph for each machine listed, so Old server, third by name, has none. The counts in
  // them are the full ones, not the single row shown.
  std::regex summary("<p class=\"machine-summary\">([^<]*)</p>");
  for (std::sregex_iterator n(page.begin(), page.end(), summary), none; n != none; ++n)
    summaries.push_back(Unescaped((*n)[1]));
  EXPECT_EQ(summaries,
            (std::vector<std::string>{
                "Latest audit 2026-12-20T09:00:00+01:00; 2 disks, 3 program files, 3 distinct.",
                "Latest audit 2026-12-19T10:00:00Z; 1 disk, 2 program files, 2 distinct."}));
  std::vector<std::string> notes;
  // Notes are gathered in page order, leaving out the one that begins with "Made by". The last two
  // expected belong to the listings of Front desk, with 3 files, and the Lab machine, with 2.
  std::regex note("<p class=\"note\">([^<]*)</p>");
  for (std::sregex_iterator n(page.begin(), page.end(), note), none; n != none; ++n)
    if (std::string((*n)[1]).compare(0, 7, "Made by") != 0) notes.push_back(Unescaped((*n)[1]));
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Each machine counts with its latest audit; the database holds every "
                       "audit loaded.",
                       "The 2 held by the most machines of 4 distinct programs and products; the "
                       "database holds them all.",
                       "A known product is one row whatever its files; any other program is one "
                       "row for each name, extension, size and date.",
                       "The 2 first by name of 3 machines; the database holds them all.",
                       "The 1 first in listing order of 3 program files; the database holds them "
                       "all.",
                       "The 1 first in listing order of 2 program files; the database holds them "
                       "all."}));
}

// In whole pixels from the top left corner of the window, which is also the screenshot's corner.
struct Box {
  int left = 0, top = 0, width = 0, height = 0;
};

// The box of each chart's drawing as Chromium lays the page out, measured by
// a script added to a copy of the page.
std::vector<Box> ChartBoxes(const e2e::TempDir& dir, const std::string& page) {
  // The title carries the result out, since the dumped DOM shows what scripts have changed. Two
  // charts give text such as "20 300 900 90;20 450 900 120": left, top, width and height of each.
  std::string measure =
      "<script>document.title = Array.from(document.querySelectorAll('figure.chart svg'))"
      ".map(function (s) { var r = s.getBoundingClientRect(); return [r.left, r.top, r.width, "
      "r.height].map(Math.round).join(' '); }).join(';');</script></body>";
  std::string measured = page;
  measured.replace(measured.rfind("</body>"), 7, measure);
  dir.write("measured.html", measured);
  // The exit status is not looked at here: a failed run yields no boxes, and the caller's check of
  // their number fails.
  Ran dom = Browse(dir, "measured.html", "--dump-dom");
  std::smatch title;
  std::vector<Box> boxes;
  if (!std::regex_search(dom.out, title, std::regex("<title>([^<]*)</title>"))) return boxes;
  std::string text = title[1];
  // Left and top may be negative, width and height not. The semicolons are passed over between
  // matches.
  std::regex box("(-?\\d+) (-?\\d+) (\\d+) (\\d+)");
  for (std::sregex_iterator b(text.begin(), text.end(), box), none; b != none; ++b)
    boxes.push_back(
        {std::stoi((*b)[1]), std::stoi((*b)[2]), std::stoi((*b)[3]), std::stoi((*b)[4])});
  return boxes;
}

// The bars in a box of the screenshot: runs of rows that hold the bars'
// colour.
int BarsIn(const png_image& image, const std::vector<unsigned char>& pixels, const Box& box) {
  // Bars are told apart by at least one row without enough colour between them. Rows reading no,
  // yes, yes, no, yes count as 2. The part of a box beyond the image's right or bottom edge is
  // ignored; left and top must not be negative.
  int bars = 0;
  bool inBar = false;
  for (int y = box.top; y < box.top + box.height && y < static_cast<int>(image.height); ++y) {
    int coloured = 0;
    for (int x = box.left; x < box.left + box.width && x < static_cast<int>(image.width); ++x) {
      // Three bytes a pixel with no padding between rows: in an image 1000 wide, x 5 and y 2 start
      // at byte (2 * 1000 + 5) * 3 = 6015. The cast keeps the product from being worked out in 32
      // bits.
      const unsigned char* p = &pixels[(static_cast<size_t>(y) * image.width + x) * 3];
      coloured +=
          std::abs(p[0] - 0x2f) < 8 && std::abs(p[1] - 0x6f) < 8 && std::abs(p[2] - 0x9f) < 8;
    }
    // One or two matching pixels in a row are not enough for a bar.
    bool bar = coloured >= 3;
    // Adds one only on the first row of a run, so a bar's height does not matter.
    bars += bar && !inBar;
    inBar = bar;
  }
  return bars;
}

TEST_F(ReportPage, TheScreenshotShowsEveryBarInsideItsChart) {
  std::string chromium = Chromium();
  REQUIRE_TOOL(chromium, "chromium");
  // Measured on a copy in a first run, then compared with a screenshot of the unchanged page, so
  // the added script cannot affect the picture.
  std::vector<Box> boxes = ChartBoxes(dir_, page_);
  ASSERT_EQ(boxes.size(), 2u);
  Ran shot = Browse(dir_, "estate.html", "--screenshot=" + dir_ / "estate.png");
  ASSERT_EQ(shot.status, 0) << shot.err;
  png_image image{};
  // libpng wants the version set before reading begins. The format is set after that call, which
  // fills in the file's own, and before the buffer is sized from it.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (dir_ / "estate.png").c_str()));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which BarsIn's indexing relies on.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  // Three machines; four programs and products.
  EXPECT_EQ(BarsIn(image, pixels, boxes[0]), 3);
  EXPECT_EQ(BarsIn(image, pixels, boxes[1]), 4);
  // And none of the bars' colour outside the charts, above them.
  EXPECT_EQ(BarsIn(image, pixels, {0, 0, static_cast<int>(image.width), boxes[0].top}), 0);
}

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, those of the form
// 10xxxxxx: the two bytes C3 A9 count as 1. This equals the columns as long as no character is
// double width or zero width.
size_t Columns(const std::string& line) {
  size_t chars = 0;
  for (char c : line) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return chars;
}

// Splitting at any run of blanks makes the comparison independent of how w3m pads its columns.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST_F(ReportPage, W3mShowsTheTablesAt80Columns) {
  std::string w3m = estate_test::FindTool({"w3m"});
  REQUIRE_TOOL(w3m, "w3m");
  // The output is forced to UTF-8 whatever the locale, as Columns expects.
  Ran dump = RunIn(dir_, {w3m, "-dump", "-cols", "80", "-I", "UTF-8", "-O", "UTF-8", "-T",
                          "text/html", "estate.html"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  std::vector<std::string> lines = Lines(dump.out);
  for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << line;
  const std::vector<std::string> rows[] = {
      {"Machines", "3"},
      {"Program", "files", "7"},
      {"Product", "Seats", "Machines", "Over-deployed", "Files"},
      {"WordPerfect", "1", "2", "1", "2"},
      {"Lotus", "1-2-3", "5", "0", "0", "0"},
      {"Front", "desk", "2026-12-20T09:00:00+01:00", "1", "2", "3", "3"},
      {"Old", "server", "2026-01-05T08:00:00Z", "(stale)", "2", "1", "2", "2"},
      {"EDIT", "COM", "100", "1991-01-01", "00:00:00", "---a", "C:\\DOS\\"},
  };
  // The words must make up the whole line, so a row that w3m wrapped over two lines, or one with
  // an extra cell, is not found.
  for (const std::vector<std::string>& row : rows) {
    bool found = false;
    for (const std::string& line : lines) found = found || Words(line) == row;
    EXPECT_TRUE(found) << "no line reads: " << ::testing::PrintToString(row);
  }
}

}  // namespace
