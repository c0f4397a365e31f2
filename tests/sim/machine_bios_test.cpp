// The BIOS lines of the machine snapshot: the date bytes as the ROM holds
// them, the model bytes and the system configuration table.
#include "machine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kDate = 0xFFFF5;   // F000:FFF5
constexpr uint32_t kModel = 0xFFFFE;  // F000:FFFE

class MachineBios : public MachineTest {};

struct DateCase {
  const char* name;
  std::string bytes;  // from F000:FFF5 on
  std::string text;
};

TEST_F(MachineBios, DateTextEndsAtTheFirstZeroOrHighByte) {
  const DateCase cases[] = {
      {"terminated", std::string("01/10/86\0", 9), "01/10/86"},
      {"blank then model byte", "01/10/86 \xFC", "01/10/86 "},
      {"high byte",
       "01/1\x8F"
       "0/86",
       "01/1"},
      {"empty",
       std::string("\0"
                   "1/10/86",
                   8),
       ""},
      {"first byte high",
       "\x80"
       "1/10/86",
       ""},
      // Line ends, a form feed or a TAB would forge lines and pages.
      {"control characters", std::string("1/1/86\r\n\f\t\0", 11), "1/1/86????"},
      {"other bytes kept", std::string("(C)1986\x7F~\0", 10), "(C)1986\x7F~"},
  };
  for (const DateCase& c : cases) {
    SetUp();
    Poke(kDate, c.bytes);
    WriteBiosReport();
    EXPECT_EQ(ListingLines()[0], Fact("BIOS Date", c.text)) << c.name;
  }
}

TEST_F(MachineBios, DateReadsFifteenBytesPastTheEndOfTheFirstMegabyte) {
  Poke(kDate, "ABCDEFGHIJK");  // up to FFFFFh
  Poke(0x00000, "wxyz!");
  Poke(0x100000, "WXYZ!");
  const std::pair<bool, std::string> cases[] = {
      {false, "ABCDEFGHIJKwxyz"},  // address line 20 off: wraps to 0000:0000
      {true, "ABCDEFGHIJKWXYZ"},
  };
  for (const auto& [a20, text] : cases) {
    ResetListing();
    sim::pc.a20 = a20;
    WriteBiosReport();
    EXPECT_EQ(ListingLines()[0], Fact("BIOS Date", text)) << "a20 " << a20;
  }
}

TEST_F(MachineBios, WithoutATableOnlyDateAndModelAreWritten) {
  struct ModelCase {
    int processorClass;
    bool table;  // the BIOS has the configuration call
    uint8_t model;
    std::string value;
  };
  const ModelCase cases[] = {
      {0, true, 0xFF, "$FF00"},  // a PC: the call is not even made
      {1, true, 0xFF, "$FF00"},
      {2, false, 0xFC, "$FC00"},  // an AT answering with the carry set
  };
  for (const ModelCase& c : cases) {
    SetUp();
    Poke(kDate, std::string("01/10/86\0", 9));
    sim::pc.processorClass = c.processorClass;
    sim::pc.hasConfigTable = c.table;
    sim::pc.memory[kModel] = c.model;
    WriteBiosReport();
    EXPECT_EQ(ListingLines(), (Lines{Fact("BIOS Date", "01/10/86"), Fact("System Model", c.value)}))
        << "class " << c.processorClass;
  }
}

TEST_F(MachineBios, TableGivesModelRevisionAndFeatures) {
  sim::pc.processorClass = 2;
  sim::pc.hasConfigTable = true;
  sim::pc.memory[kModel] = 0xF8;
  const uint8_t table[10] = {8, 0, 0xFC, 0x04, 3, 0x70, 0, 0, 0, 0};
  std::copy(table, table + 10, sim::pc.configTable);
  WriteBiosReport();
  const Lines expected = {
      Fact("BIOS Date", ""),
      Fact("System Model", "$FC04"),
      Fact("BIOS Revision Level", "3"),
      Fact("Micro Channel Implemented", "No"),
      Fact("Extended BIOS Data Area Allocated", "No"),
      Fact("Wait for external event available", "No"),
      Fact("Keyboard Intercept Available", "Yes"),
      Fact("Real-time Clock", "Yes"),
      Fact("Slave 8259 Present", "Yes"),
      Fact("DMA Channel 3 Used", "No"),
  };
  EXPECT_EQ(ListingLines(), expected);
}

TEST_F(MachineBios, EveryFeatureBitButBitZeroIsReported) {
  sim::pc.hasConfigTable = true;
  // The length word is not trusted: ten bytes are read whatever it says.
  const uint8_t table[10] = {0, 0, 0xF8, 0x1B, 200, 0xFE, 0, 0, 0, 0};
  std::copy(table, table + 10, sim::pc.configTable);
  WriteBiosReport();
  const Lines expected = {
      Fact("BIOS Date", ""),
      Fact("System Model", "$F81B"),
      Fact("BIOS Revision Level", "200"),
      Fact("Micro Channel Implemented", "Yes"),
      Fact("Extended BIOS Data Area Allocated", "Yes"),
      Fact("Wait for external event available", "Yes"),
      Fact("Keyboard Intercept Available", "Yes"),
      Fact("Real-time Clock", "Yes"),
      Fact("Slave 8259 Present", "Yes"),
      Fact("DMA Channel 3 Used", "Yes"),
  };
  EXPECT_EQ(ListingLines(), expected);
}

TEST_F(MachineBios, BiosLinesStandBetweenEquipmentAndMouse) {
  sim::pc.memory[kModel] = 0xFC;
  WriteMachineSnapshot();
  Lines lines = ListingLines();
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(Lines(lines.begin() + 12, lines.end()),
            (Lines{Fact("Games Adaptor?", "No"), Fact("BIOS Date", ""),
                   Fact("System Model", "$FC00"), Fact("Mouse", "No")}));
}

}  // namespace
