// A run's state after ResetRunState, however the run before left it: no
// listing or CSV open, their written bookkeeping back to an empty file.
#include "state/run_state.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void LeaveWritten(WholeLines* lines) {
  lines->length = 700;
  lines->wholeLength = 650;
  lines->cuttable = true;
  lines->failed = true;
  lines->writing = true;
  lines->pendingLength = 50;
  std::memset(lines->pending, 'x', 50);
}

void ExpectEmpty(const WholeLines& lines) {
  EXPECT_EQ(lines.length, 0u);
  EXPECT_EQ(lines.wholeLength, 0u);
  EXPECT_FALSE(lines.cuttable);
  EXPECT_FALSE(lines.failed);
  EXPECT_FALSE(lines.writing);
  EXPECT_EQ(lines.pendingLength, 0u);
}

TEST(RunState, TheResetLeavesNoListingOrCsvOfTheRunBefore) {
  listingReport.file = 5;
  listingReport.lineCount = 12;
  listingReport.pageNumber = 3;
  std::strcpy(listingReport.name, "OLD.TK!");
  LeaveWritten(&listingReport.written);
  csvCompanion.file = 6;
  std::strcpy(csvCompanion.name, "OLD.CSV");
  std::strcpy(csvCompanion.auditedAt, "2026-01-01T00:00:00");
  csvCompanion.headerDue = true;
  LeaveWritten(&csvCompanion.written);

  ResetRunState();

  EXPECT_EQ(listingReport.file, -1);
  EXPECT_EQ(listingReport.lineCount, 9999);  // the first line opens a page
  EXPECT_EQ(listingReport.pageNumber, 0);
  EXPECT_STREQ(listingReport.name, "");
  ExpectEmpty(listingReport.written);
  EXPECT_EQ(csvCompanion.file, -1);
  EXPECT_STREQ(csvCompanion.name, "");
  EXPECT_STREQ(csvCompanion.auditedAt, "");
  EXPECT_FALSE(csvCompanion.headerDue);
  ExpectEmpty(csvCompanion.written);
}

}  // namespace
