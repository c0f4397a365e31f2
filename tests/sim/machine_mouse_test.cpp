// The mouse lines that end the machine snapshot, from the driver's answers.
#include "machine_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class MachineMouse : public MachineTest {
 protected:
  // A reset answer of FFFFh in AX is how a mouse driver says that it is there. The button count
  // comes back from the same call.
  static void InstallMouse(uint16_t buttons = 3) {
    sim::pc.mouse.resetAx = 0xFFFF;
    sim::pc.mouse.buttons = buttons;
  }
};

TEST_F(MachineMouse, NoDriverGivesOneLineAndNoFurtherCalls) {
  WriteMouseReport();
  // Spelled out rather than built with Fact, so the layout itself is checked: 5 letters, a blank,
  // 32 dots and a blank make the 39 columns before the value.
  EXPECT_EQ(Listing(), "\t\tMouse ................................ No\r\n");
  // Only the reset, function 0, is called. Its answer decides whether the others follow.
  EXPECT_EQ(sim::pc.mouse.calls, std::vector<uint16_t>{0});
}

TEST_F(MachineMouse, AnInstalledMouseGivesSixLines) {
  InstallMouse(3);
  sim::pc.mouse.language = 3;
  WriteMouseReport();
  const Lines expected = {
      Fact("Mouse", "Yes"),
      Fact("Mouse Buttons", "3"),
      Fact("Mouse Language", "German"),
      Fact("Mouse Driver Version", "6.26"),
      Fact("Mouse Type", "Serial Mouse"),
      Fact("Mouse Interrupt", "IRQ4"),
  };
  EXPECT_EQ(ListingLines(), expected);
  // Three calls feed six lines: the reset gives presence and buttons, 23h the language, and 24h
  // version, type and interrupt together.
  EXPECT_EQ(sim::pc.mouse.calls, (std::vector<uint16_t>{0, 0x23, 0x24}));
}

TEST_F(MachineMouse, ButtonCountIsSigned) {
  // As a signed 16-bit number FFFFh is -1.
  InstallMouse(0xFFFF);
  WriteMouseReport();
  EXPECT_EQ(ListingLines()[1], Fact("Mouse Buttons", "-1"));
}

TEST_F(MachineMouse, LanguageNames) {
  const std::pair<uint16_t, const char*> cases[] = {
      {0, "English"}, {1, "French"},  {2, "Dutch"},        {3, "German"},
      {4, "Swedish"}, {5, "Finnish"}, {6, "Spanish"},      {7, "Portuguese"},
      {8, "Italian"}, {9, "Unknown"}, {0x8000, "Unknown"},  // unsigned: never a negative index
  };
  for (const auto& [language, name] : cases) {
    // A fresh machine and listing for each case, or index 2 below would keep pointing at the first
    // case's language line.
    SetUp();
    InstallMouse();
    sim::pc.mouse.language = language;
    WriteMouseReport();
    EXPECT_EQ(ListingLines()[2], Fact("Mouse Language", name)) << language;
  }
}

TEST_F(MachineMouse, TypeNamesAndInterrupt) {
  struct TypeCase {
    uint8_t type, irq;
    const char* name;
    const char* interrupt;
  };
  // Type 0 and types above 5 have no name of their own. The case with interrupt 0 prints PS/2 in
  // place of a number, and 200 would come out as -56 if the byte were taken as signed.
  const TypeCase cases[] = {
      {0, 4, "Unknown", "IRQ4"},      {1, 5, "Bus mouse", "IRQ5"},   {2, 4, "Serial Mouse", "IRQ4"},
      {3, 3, "InPort Mouse", "IRQ3"}, {4, 0, "PS/2 Mouse", "PS/2"},  {5, 12, "HP Mouse", "IRQ12"},
      {6, 2, "Unknown", "IRQ2"},      {7, 200, "Unknown", "IRQ200"},
  };
  for (const TypeCase& c : cases) {
    SetUp();
    InstallMouse();
    sim::pc.mouse.type = c.type;
    sim::pc.mouse.irq = c.irq;
    WriteMouseReport();
    Lines lines = ListingLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin() + 4, lines.end()),
              (Lines{Fact("Mouse Type", c.name), Fact("Mouse Interrupt", c.interrupt)}))
        << int(c.type);
  }
}

TEST_F(MachineMouse, VersionBytesAreUnsigned) {
  InstallMouse();
  // Signed bytes would print these two as -56 and -1.
  sim::pc.mouse.major = 200;
  sim::pc.mouse.minor = 255;
  WriteMouseReport();
  EXPECT_EQ(ListingLines()[3], Fact("Mouse Driver Version", "200.255"));
}

// An old driver hands back what it was given: nothing it reports claims a
// language, a version, a type or a port it does not know.
TEST_F(MachineMouse, AnOldDriverShowsUnknowns) {
  InstallMouse(2);
  sim::pc.mouse.oldDriver = true;
  WriteMouseReport();
  // The button count is still real, since it comes from the reset. Version 0.0 and IRQ255 are what
  // the report shows when the later calls bring nothing.
  const Lines expected = {
      Fact("Mouse", "Yes"),
      Fact("Mouse Buttons", "2"),
      Fact("Mouse Language", "Unknown"),
      Fact("Mouse Driver Version", "0.0"),
      Fact("Mouse Type", "Unknown"),
      Fact("Mouse Interrupt", "IRQ255"),
  };
  EXPECT_EQ(ListingLines(), expected);
}

TEST_F(MachineMouse, MouseLinesEndTheSnapshot) {
  InstallMouse();
  WriteMachineSnapshot();
  Lines lines = ListingLines();
  // Without a mouse the snapshot has 16 lines, the last being the single "No" line. Six lines in
  // its place make 21.
  ASSERT_EQ(lines.size(), 21u);
  EXPECT_EQ(lines[14], Fact("System Model", "$0000"));
  EXPECT_EQ(lines[15], Fact("Mouse", "Yes"));
  EXPECT_EQ(lines[20], Fact("Mouse Interrupt", "IRQ4"));
}

}  // namespace
