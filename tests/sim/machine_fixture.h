// Shared set-up for the machine snapshot tests: an open listing on a
// simulated AT under DOS 5.0, and the fact line as the listing shows it.
#pragma once
#include <string>
#include <vector>

#include "machine/machine_snapshot.h"
#include "sim_fixture.h"

class MachineTest : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    dosMajor = 5;
    dosMinor = 0;
    OpenListing();
  }
  // Starts the listing afresh, keeping the machine as the test set it.
  void ResetListing() {
    DosCloseFile(listingReport.file);
    OpenListing();
  }
  // Two TABs, the label, a blank, dots and a blank filling 39 columns, then
  // the value.
  static std::string Fact(const std::string& label, const std::string& value) {
    return "\t\t" + label + " " + std::string(39 - label.size() - 2, '.') + " " + value;
  }
  // Places text in the simulated PC's memory from a linear address on.
  static void Poke(uint32_t linear, const std::string& bytes) {
    for (unsigned char byte : bytes) sim::pc.memory[linear++] = byte;
  }
  // The listing lines from the first that starts with `first` up to, not
  // including, the first after it that starts with `end`.
  std::vector<std::string> LinesBetween(const std::string& first, const std::string& end) const {
    std::vector<std::string> lines = ListingLines(), block;
    bool inside = false;
    for (const std::string& line : lines) {
      if (!inside && line.rfind(first, 0) == 0)
        inside = true;
      else if (inside && line.rfind(end, 0) == 0)
        break;
      if (inside) block.push_back(line);
    }
    return block;
  }
};
