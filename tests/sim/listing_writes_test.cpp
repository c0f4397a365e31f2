// The listing and the CSV companion go out a page at a time, in whole lines:
// one write per page rather than one per line, and nothing written is lost
// when the program waits for the operator or ends.
#include <string>
#include <vector>

#include "control/program.h"
#include "report/csv_listing.h"
#include "report/page_layout.h"
#include "report/whole_lines.h"
#include "scan/program_entry.h"
#include "scan/tree_walk.h"
#include "sim_fixture.h"

namespace {

constexpr uint16_t k9April91 = (11 << 9) | (4 << 5) | 9;
constexpr char kLine[] = "X        COM        1   9-04-91  12:00a  ----     C:\\\r\n";

class ListingWrites : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    StartScanning('N');
    listingReport.pageNumber = 1;
  }
  // The listing's bytes as the host holds them now, without a flush.
  static std::string OnDisk() { return sim::ReadFile("C:\\LISTING.TK!"); }
  static void Programs(int count) {
    for (int i = 0; i < count; ++i) RecordProgramFile("C:\\", "X", "COM", 1, k9April91, 0, 0);
  }
  static std::string Lines(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += kLine;
    return text;
  }
};

// 200 lines fill four pages; each goes out in one write when the next page
// begins, and the last at the close.
TEST_F(ListingWrites, EachPageGoesOutInOneWrite) {
  Programs(200);
  EXPECT_LT(OnDisk().size(), Lines(200).size());  // the last page still waits
  CloseListing();
  const std::string listing = OnDisk();
  int pages = 1;
  for (char c : listing) pages += c == '\f';
  EXPECT_EQ(pages, 4);
  EXPECT_EQ(sim::pc.writeCalls, pages);
  EXPECT_EQ(listing.substr(0, Lines(51).size()), Lines(51));
}

// Lines longer than the buffer (a 4,000-character directory) go out whole
// however they fall across it.
TEST_F(ListingWrites, LinesLongerThanTheBufferStayWhole) {
  const std::string path = "C:\\" + std::string(3996, 'D') + "\\";
  const std::string line = "X        COM        1   9-04-91  12:00a  ----     " + path + "\r\n";
  listingReport.lineCount = 9;
  for (int i = 0; i < 40; ++i) RecordProgramFile(path.c_str(), "X", "COM", 1, k9April91, 0, 0);
  ASSERT_GT(40 * line.size(), kPendingCapacity);
  const std::string early = OnDisk();
  EXPECT_GT(early.size(), 0u);  // the buffer filled before the page did
  EXPECT_TRUE(early.ends_with("\r\n"));
  CloseListing();
  std::string all;
  for (int i = 0; i < 40; ++i) all += line;
  EXPECT_EQ(OnDisk(), all);
}

// A program that ends (DosExit, or a signal acted on) writes out the whole
// lines that wait, the CSV rows too; the part of a line not ended stays out.
TEST_F(ListingWrites, TheEndOfTheProgramWritesOutWhatWaits) {
  ASSERT_GE(OpenCsvListing("C:\\LIST.CSV", "wb"), 0);
  ASSERT_TRUE(WriteCsvHeader());
  Programs(3);
  ListingWrite("X        COM");
  ASSERT_EQ(OnDisk(), "");
  EXPECT_THROW(DosExit(1), sim::ProgramExit);
  EXPECT_EQ(OnDisk(), Lines(3));
  std::string rows = kCsvHeader;
  for (int i = 0; i < 3; ++i) rows += ",,C:,C:\\,X,COM,1,1991-04-09,00:00:00,----,,\r\n";
  EXPECT_EQ(sim::ReadFile("C:\\LIST.CSV"), rows);
}

// Waiting for a key, the program has written everything: here at the
// question after the first diskette.
TEST_F(ListingWrites, AWaitForTheOperatorFindsEveryLineWritten) {
  ResetPcAndRun();
  sim::StandardDrives();
  sim::pc.drives[0].exists = true;
  for (int i = 0; i < 70; ++i) sim::pc.drives[0].root.AddFile("P" + std::to_string(i) + ".COM");
  for (const char* answer : {"a", "\bN", "", "ID", ""}) {
    sim::Type(answer);
    sim::PressEnter();
  }
  sim::Type(" ");  // the diskette is in
  EXPECT_THROW(ProgramMain(), sim::OutOfKeys);
  const std::string listing = sim::ReadFile("C:\\TALVIKON.TK!");
  EXPECT_TRUE(listing.ends_with("P69      COM        0   1-01-80  12:00a  ---a     A:\\\r\n"))
      << listing.substr(listing.size() > 200 ? listing.size() - 200 : 0);
  EXPECT_EQ(listingReport.written.pendingLength, 0u);
}

}  // namespace
