// Shared set-up for tests on the simulated PC: a fresh machine and run state
// for every test, drive C: present, and helpers to open and read a listing.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/audit_receivers.h"
#include "platform/dos.h"
#include "platform/screen.h"
#include "platform/sim/sim.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "state/run_state.h"

// A fresh simulated PC and a fresh run state of the program, with the
// receivers of the walk's findings, as a start-up gives them.
inline void ResetPcAndRun() {
  sim::Reset();
  ResetRunState();
  UseAuditReceivers();
}

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPcAndRun();
    sim::StandardDrives();
  }
  // Opens C:\LISTING.TK! as the run's listing.
  void OpenListing() {
    listingReport.file = DosOpenFile("C:\\LISTING.TK!", "wb");
    ASSERT_GE(listingReport.file, 0);
    StartWholeLines(listingReport.file, &listingReport.written);
  }
  // The state a listing writer meets during a scan: the listing open part
  // way down a page, a display mode, the screen open.
  void StartScanning(char displayMode = 'A') {
    OpenListing();
    listingReport.lineCount = 10;
    runOptions.displayMode[0] = displayMode;
    ScreenOpen();
  }
  // The listing as it stands once the lines that wait in its buffer are
  // written out.
  std::string Listing() const {
    FlushListingAndCsv();
    return sim::ReadFile("C:\\LISTING.TK!");
  }
  // The listing split at CR LF (a form feed stays at the start of its line).
  std::vector<std::string> ListingLines() const {
    std::vector<std::string> lines;
    std::string text = Listing();
    size_t start = 0;
    for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
      lines.push_back(text.substr(start, at - start));
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
  }
};
