// How many files the page shows for each machine when not told: the
// machines' tables together stay near 20,000 rows.
#include "estate/page/html_report.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlReport, ShowsFewerFilesForEachMachineOfALargeEstate) {
  const std::pair<long long, long long> cases[] = {{0, 100},   {1, 100},   {200, 100},  {201, 99},
                                                   {1000, 20}, {2000, 10}, {100000, 10}};
  for (auto [machines, rows] : cases)
    EXPECT_EQ(estate::DefaultMachineRows(machines), rows) << machines;
}

}  // namespace
