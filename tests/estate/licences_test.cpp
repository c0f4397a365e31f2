// The licence file and the licence positions: machines counted, not files;
// each machine by its latest audit; a product matched by the product column
// where it is known and by NAME.EXT where it is not.
#include "estate/page/licences.h"

#include <gtest/gtest.h>

#include "estate/page/estate_facts.h"
#include "estate_fixture.h"

namespace {

using estate_test::Inventory;
using estate_test::kFullHeader;
using estate_test::Rows;

// A row of machine at stamp: NAME.EXT of size in C:\DIR\, of product.
std::string Row(const std::string& machine, const std::string& stamp, const std::string& dir,
                const std::string& name, const std::string& ext, const std::string& product) {
  // Fills the 20 columns of kFullHeader: the four hashes before product, and version, maker and
  // match after it, are left empty. Nothing is quoted, so a comma in an argument would shift the
  // columns and the load would fail.
  return machine + "," + stamp + ",C:,C:\\" + dir + "\\," + name + "," + ext +
         ",1000,1991-01-01,00:00:00,---a,,/" + machine + "/" + name + "." + ext + ",,,,," +
         product + ",,,";
}

// All rows go into one file; the rows of D carry two stamps and so make two audits, of which only
// the later may count.
TEST(Licences, CountMachinesHoldingTheProductInTheirLatestAudit) {
  e2e::TempDir dir;
  const std::string now = "2026-12-20T01:00:00Z", before = "2026-11-01T01:00:00Z";
  dir.write(
      "estate.csv",
      kFullHeader +
          Rows({// A holds WordPerfect twice, once as WP.EXE: one machine, two files.
                Row("A", now, "WP51", "WP", "EXE", "WordPerfect"),
                Row("A", now, "OLDWP", "WPSETUP", "EXE", "WordPerfect"),
                Row("B", now, "WP", "WP", "EXE", "WORDPERFECT"),
                // C's WP.EXE is of no known product: it counts for WP.EXE only.
                Row("C", now, "TOOLS", "WP", "EXE", ""), Row("C", now, "TOOLS", "README", "", ""),
                // D held WordPerfect once; its latest audit does not.
                Row("D", before, "WP", "WP", "EXE", "WordPerfect"),
                Row("D", now, "DOS", "EDIT", "COM", "")}));
  Inventory inventory;
  ASSERT_EQ(inventory.Load(dir / "estate.csv").error, "");
  // Run after the load and before LicencePositions, which is expected to see each machine by its
  // latest audit only.
  estate::SelectReportAudits(inventory.db);
  // The names are in other cases than the rows on purpose: "wordperfect" has to find both
  // "WordPerfect" and "WORDPERFECT", and "edit.com" has to find EDIT.COM.
  std::vector<estate::Licence> licences = {
      {"wordperfect", 1}, {"WP.EXE", 5}, {"Lotus 1-2-3", 0}, {"readme", 0}, {"edit.com", 0}};
  std::vector<estate::LicencePosition> positions = estate::LicencePositions(inventory.db, licences);
  struct Expected {
    const char* product;
    long long seats, machines, files, over;
  };
  // For wordperfect, A has two files and B one: 3 files on 2 machines, 1 over its single seat.
  // WP.EXE gets only C's copy, as those of A and B have a known product; 1 machine against 5 seats
  // gives an excess of 0, not -4. README has no extension, so its bare name matches.
  const Expected expected[] = {{"wordperfect", 1, 2, 3, 1},
                               {"WP.EXE", 5, 1, 1, 0},
                               {"Lotus 1-2-3", 0, 0, 0, 0},
                               {"readme", 0, 1, 1, 1},
                               {"edit.com", 0, 1, 1, 1}};
  // Positions come back one for each licence and in the same order, even for a product held
  // nowhere. The size is asserted first because the loop uses one index for both lists.
  ASSERT_EQ(positions.size(), std::size(expected));
  for (size_t i = 0; i < positions.size(); ++i) {
    EXPECT_EQ(positions[i].product, expected[i].product);
    EXPECT_EQ(positions[i].seats, expected[i].seats) << expected[i].product;
    EXPECT_EQ(positions[i].machines, expected[i].machines) << expected[i].product;
    EXPECT_EQ(positions[i].files, expected[i].files) << expected[i].product;
    EXPECT_EQ(positions[i].over(), expected[i].over) << expected[i].product;
  }
}

// A licence file with either the licences it should give or the error it should stop at; an empty
// error marks a file that must be read.
struct LicenceFile {
  const char* what;
  std::string bytes;
  std::vector<std::pair<std::string, long long>> licences;
  std::string error;
  long line;
};

TEST(Licences, ReadsTheFileWithOrWithoutItsHeaderAndNamesTheLineOfAFault) {
  // " wp " and "WP" are one product once blanks and case are set aside: the seats add up to 2 + 3
  // = 5 under the name as first written. "product,count" is taken for a header that lacks a
  // column, not for a first licence.
  const LicenceFile cases[] = {
      {"a header, LF rows",
       "product,seats\nWordPerfect,10\nLotus 1-2-3,2\n",
       {{"WordPerfect", 10}, {"Lotus 1-2-3", 2}},
       "",
       0},
      {"columns found by name, others passed over",
       "Seats,Bought,Product\r\n3,1990,\"Norton, Utilities\"\r\n",
       {{"Norton, Utilities", 3}},
       "",
       0},
      {"no header", "WordPerfect,10\r\n", {{"WordPerfect", 10}}, "", 0},
      {"a product on two rows sums its seats", "product,seats\nWP,2\n wp ,3\n", {{"WP", 5}}, "", 0},
      {"seats that are not a number",
       "product,seats\nWP,2\nLotus,ten\n",
       {},
       "the seats \"ten\" are not a whole number",
       3},
      {"negative seats",
       "product,seats\nWP,-1\n",
       {},
       "the seats \"-1\" are not a whole number",
       2},
      {"an empty product", "product,seats\n,4\n", {}, "the product is empty", 2},
      {"a header without seats",
       "product,count\nWP,4\n",
       {},
       "the header must name the columns product and seats",
       1},
      {"a row short of a field",
       "product,seats,notes\nWP,4\n",
       {},
       "2 fields where 3 were expected",
       2},
  };
  for (const LicenceFile& c : cases) {
    e2e::TempDir dir;
    dir.write("licences.csv", c.bytes);
    std::vector<estate::Licence> licences;
    std::string error;
    long line = 0;
    // The result only says whether the file was read; the licences, the message and the line come
    // back through the arguments, which are made new for each case.
    bool read = estate::ReadLicences(dir / "licences.csv", licences, error, line);
    EXPECT_EQ(read, c.error.empty()) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    if (!c.error.empty()) {
      EXPECT_EQ(line, c.line) << c.what;
      // After a fault only the message and its line are promised here, so whatever licences may
      // hold is not compared.
      continue;
    }
    std::vector<std::pair<std::string, long long>> got;
    for (const estate::Licence& licence : licences)
      got.emplace_back(licence.product, licence.seats);
    EXPECT_EQ(got, c.licences) << c.what;
  }
}

}  // namespace
