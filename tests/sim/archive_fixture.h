// Shared set-up for the archive reader tests: a listing open on C:, the
// directory C:\UTIL\ for the archives, display mode A, explode on and the
// ScanWindow frame drawn, with helpers for whole window rows and counters.
#pragma once
#include <string>
#include <vector>

#include "archive/archive_readers.h"
#include "archive_bytes.h"
#include "platform/screen.h"
#include "sim_fixture.h"

class ArchiveTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning();
    listingReport.pageNumber = 1;
    runOptions.explodeArchives[0] = 'Y';
    ScreenBox(0, attrWindow, 10, 0, 23, 79);
    util = &sim::pc.drives[2].root.AddDirectory("UTIL");
  }
  sim::Node& PutArchive(const std::string& name, const std::string& bytes) {
    return util->AddFile(name, bytes);
  }
  // The ScanWindow row of a text that WindowLine added.
  static std::string WindowRow(const std::string& text) {
    std::string shown = text.substr(0, 76);
    return "\xBA " + shown + std::string(76 - shown.size(), ' ') + " \xBA";
  }
  // The last rows of the ScanWindow, oldest first, expected to show texts.
  void ExpectWindowEndsWith(const std::vector<std::string>& texts) {
    int row = 22 - static_cast<int>(texts.size()) + 1;
    for (const std::string& text : texts) EXPECT_EQ(sim::Row(row++), WindowRow(text));
  }
  // Counters expected to have changed; every other one must still be 0.
  static void ExpectCounters(const AuditCounters& expected) {
    for (auto field : kCounterFields) EXPECT_EQ(runTotals.*field, expected.*field);
  }
  static int32_t MembersCounted() {
    return runTotals.archiveCom + runTotals.archiveExe + runTotals.archiveBat +
           runTotals.archivePif + runTotals.archiveAcc + runTotals.archiveApp +
           runTotals.archiveOthers;
  }
  sim::Node* util = nullptr;
};
