/*
 * Checks the page header that StartPage writes to the listing, byte for byte on the first page and
 * line by line on later ones. The fixture fixes version letter, machine id and date before it
 * opens the listing, since all three appear in the header. Each StartPage call raises the page
 * number, reads the date afresh and restarts the line count that decides when a page is full.
 */
#include "report/page_layout.h"

#include <cstring>

#include "sim_fixture.h"

namespace {

const std::string kRow0 =
    " TALVIKON! Ver 1.02P,    Inventory of the programs on PC and DOS disks" + std::string(10, ' ');
const std::string kTitle =
    std::string(11, ' ') + "Licensed Software Inventory Audit Suite" + std::string(10, ' ');
const std::string kRow2 =
    std::string(16, ' ') + "Generate directory listing of .COM & .EXE files" + std::string(17, ' ');

class PageLayout : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    // Columns 19 and 20 of the banner are the letter and comma after "1.02", as kRow0 expects
    // them.
    bannerLines[0][19] = 'P';
    bannerLines[0][20] = ',';
    std::snprintf(runOptions.machineId, sizeof runOptions.machineId, "Lab PC 3");
    sim::pc.date = {1991, 3, 5};
    OpenListing();
  }
};

TEST_F(PageLayout, FirstPageHasNoFormFeedAndNoHeadings) {
  StartPage(ColumnHeadings::kWithout);
  EXPECT_EQ(Listing(), kRow0 + "\r\n 05/03/91 " + kTitle + " Page   1\r\n" + kRow2 +
                           "\r\n\r\n\t\tAudit of Machine Id: Lab PC 3\r\n\r\n");
  EXPECT_EQ(listingReport.lineCount, 6);
  EXPECT_EQ(listingReport.pageNumber, 1);
}

TEST_F(PageLayout, LaterPagesStartWithAFormFeedAndCarryTheHeadings) {
  StartPage(ColumnHeadings::kWithout);
  sim::pc.date = {2001, 3, 5};
  StartPage(ColumnHeadings::kWith);
  std::vector<std::string> lines = ListingLines();
  // Six lines of the first page and eight of the second, so the second page starts at index 6.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[6], "\f" + kRow0);
  EXPECT_EQ(lines[7], " 05/03/01 " + kTitle + " Page   2");
  // 10 columns of date, 60 of title and 9 of page number.
  EXPECT_EQ(lines[7].size(), 79u);
  EXPECT_EQ(lines[12],
            "Program Name     Size    Date     Time   Attr     Directory Path(\\Archive)");
  EXPECT_EQ(lines[13],
            "------------  -------  --------  ------  ----     -------------------------->");
  EXPECT_EQ(listingReport.lineCount, 8);
}

TEST_F(PageLayout, PageOneThousandIsOneColumnWider) {
  // The number is raised before it is printed, and its three-column field grows rather than
  // cutting the fourth digit.
  listingReport.pageNumber = 999;
  StartPage(ColumnHeadings::kWith);
  EXPECT_EQ(ListingLines()[1], " 05/03/91 " + kTitle + " Page 1000");
}

TEST_F(PageLayout, HeadersOnEitherSideOfMidnightCarryTheirOwnDates) {
  sim::pc.date = {1991, 12, 31};
  StartPage(ColumnHeadings::kWithout);
  sim::pc.date = {1992, 1, 1};
  StartPage(ColumnHeadings::kWithout);
  std::vector<std::string> lines = ListingLines();
  EXPECT_EQ(lines[1].substr(0, 10), " 31/12/91 ");
  EXPECT_EQ(lines[7].substr(0, 10), " 01/01/92 ");
}

}  // namespace
