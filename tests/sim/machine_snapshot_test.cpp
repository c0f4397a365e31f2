// The machine snapshot's own lines: clock, processor, DOS, country, memory,
// expanded memory and equipment, and what it leaves of the page count.
#include <cstring>

#include "machine_fixture.h"
#include "report/page_layout.h"

namespace {

using Lines = std::vector<std::string>;

// The helpers cut blocks out of the listing by their labels, because the number of memory lines
// changes with processor and manager and would shift fixed indexes.
class MachineSnapshot : public MachineTest {
 protected:
  // A LIM manager that passes every presence check.
  static void InstallManager(uint8_t version = 0x40, uint16_t total = 64, uint16_t free = 10) {
    sim::pc.emmVectorSegment = 0xE000;
    // A program knows a LIM manager by this device name, found in the segment that the manager's
    // interrupt vector points to.
    std::strcpy(sim::pc.emm.deviceName, "EMMXXXX0");
    sim::pc.emm.version = version;
    // Expanded memory pages are 16K each, so the default 64 pages show as 1024K in total and the
    // 10 free ones as 160K.
    sim::pc.emm.totalPages = total;
    sim::pc.emm.freePages = free;
  }
  // A Fact with an empty value is label, dots and blank only, which makes it a prefix that matches
  // the line whatever value follows.
  Lines MemoryLines() const {
    return LinesBetween(Fact("Conventional Memory", ""), Fact("Floppy Disk Drives", ""));
  }
  Lines EquipmentLines() const {
    return LinesBetween(Fact("Floppy Disk Drives", ""), Fact("BIOS Date", ""));
  }
};

TEST_F(MachineSnapshot, AnAtWithoutExtrasGivesTheWholeSection) {
  WriteMachineSnapshot();
  const Lines expected = {
      "\t\tSnapshot taken: 09:05:03 07/01/91",
      "",
      "\t\t\t Machine Configuration:",
      Fact("CPU type", "80386"),
      Fact("MS DOS Version", "5.0"),
      Fact("Country Code", "001"),
      Fact("Conventional Memory", "640K"),
      Fact("Extended Memory", "3072K"),
      Fact("Floppy Disk Drives", "2"),
      Fact("Printers", "1"),
      Fact("RS-232 Ports", "1"),
      Fact("Maths Coprocessor?", "Yes"),
      Fact("Games Adaptor?", "No"),
      Fact("BIOS Date", ""),
      Fact("System Model", "$0000"),
      Fact("Mouse", "No"),
  };
  EXPECT_EQ(ListingLines(), expected);
  // The last line has to be ended too, so that whatever is written next starts a line of its own.
  EXPECT_EQ(Listing().substr(Listing().size() - 2), "\r\n");
}

TEST_F(MachineSnapshot, LinesAreNotCountedOnTheFirstPage) {
  StartPage(ColumnHeadings::kWithout);
  WriteMachineSnapshot();
  // The page header counted 6 lines and the 16 snapshot lines added none, although the listing
  // holds all 22.
  EXPECT_EQ(listingReport.lineCount, 6);
  EXPECT_EQ(ListingLines().size(), 6u + 16u);
}

struct ProcessorCase {
  int processorClass;
  bool manager;
  Lines cpuAndMemory;  // from the CPU line to the last memory line
};

TEST_F(MachineSnapshot, OnlyAtClassProcessorsAreAskedAboutExtendedAndExpandedMemory) {
  const ProcessorCase cases[] = {
      {0, false, {Fact("CPU type", "8088/8086"), Fact("Conventional Memory", "640K")}},
      {0, true, {Fact("CPU type", "8088/8086"), Fact("Conventional Memory", "640K")}},
      {1, true, {Fact("CPU type", "80186"), Fact("Conventional Memory", "640K")}},
      {2,
       false,
       {Fact("CPU type", "80286"), Fact("Conventional Memory", "640K"),
        Fact("Extended Memory", "3072K")}},
      {2,
       true,
       {Fact("CPU type", "80286"), Fact("Conventional Memory", "640K"),
        Fact("Extended Memory", "3072K"), Fact("Expanded Memory (Total)", "1024K"),
        Fact("Expanded Memory (Available)", "160K"), Fact("Expanded Memory Version", "4.0")}},
      {3,
       false,
       {Fact("CPU type", "80386"), Fact("Conventional Memory", "640K"),
        Fact("Extended Memory", "3072K")}},
      {3,
       true,
       {Fact("CPU type", "80386"), Fact("Conventional Memory", "640K"),
        Fact("Extended Memory", "3072K"), Fact("Expanded Memory (Total)", "1024K"),
        Fact("Expanded Memory (Available)", "160K"), Fact("Expanded Memory Version", "4.0")}},
  };
  for (const ProcessorCase& c : cases) {
    // Clears the listing, the manager and its log of calls, which would otherwise carry over from
    // the case before.
    SetUp();
    sim::pc.processorClass = c.processorClass;
    if (c.manager) InstallManager();
    WriteMachineSnapshot();
    Lines lines = MemoryLines();
    // The CPU line stands fourth, after the time, a blank line and the heading, with DOS version
    // and country between it and the memory block. Putting it in front lets one comparison cover
    // both.
    lines.insert(lines.begin(), ListingLines()[3]);
    EXPECT_EQ(lines, c.cpuAndMemory) << "class " << c.processorClass << " manager " << c.manager;
    // No text stands in for the absent lines: row 11 starts its own line.
    EXPECT_EQ(EquipmentLines().front(), Fact("Floppy Disk Drives", "2"));
    // Missing lines alone would not show that the manager was left alone. The empty log proves
    // that it was not called on these processors even where one is installed.
    if (c.processorClass < 2) {
      EXPECT_TRUE(sim::pc.emm.calls.empty());
    }
  }
}

struct VersionCase {
  uint8_t version;
  Lines expanded;
};

TEST_F(MachineSnapshot, ManagersBeforeVersion32AreIgnored) {
  // The version byte holds the major number in its high four bits and the minor in its low four:
  // 31h is 3.1 and is passed over, 32h is 3.2 and is the first accepted.
  const VersionCase cases[] = {
      {0x30, {}},
      {0x31, {}},
      {0x32,
       {Fact("Expanded Memory (Total)", "1024K"), Fact("Expanded Memory (Available)", "160K"),
        Fact("Expanded Memory Version", "3.2")}},
      {0x40,
       {Fact("Expanded Memory (Total)", "1024K"), Fact("Expanded Memory (Available)", "160K"),
        Fact("Expanded Memory Version", "4.0")}},
  };
  for (const VersionCase& c : cases) {
    SetUp();
    InstallManager(c.version);
    WriteMachineSnapshot();
    Lines expected = {Fact("Conventional Memory", "640K"), Fact("Extended Memory", "3072K")};
    expected.insert(expected.end(), c.expanded.begin(), c.expanded.end());
    EXPECT_EQ(MemoryLines(), expected) << std::hex << int(c.version);
  }
}

struct PresenceCase {
  const char* failing;
  std::vector<uint8_t> calls;  // the manager functions called, in order
};

TEST_F(MachineSnapshot, TheFirstFailedPresenceCheckEndsTheTestSilently) {
  // The device name is read from memory, so its failure leaves no calls. Each later check adds
  // one: 40h asks for the status, 41h for the page frame, 46h for the version.
  const PresenceCase cases[] = {
      {"device name", {}},
      {"status", {0x40}},
      {"page frame", {0x40, 0x41}},
      {"version", {0x40, 0x41, 0x46}},
  };
  for (const PresenceCase& c : cases) {
    SetUp();
    InstallManager();
    std::string failing = c.failing;
    // Only the last of the eight characters differs, so a comparison of the first seven would let
    // it pass.
    if (failing == "device name") std::strcpy(sim::pc.emm.deviceName, "EMMXXXX1");
    // A manager answers 0 in AH for success, and any other value is an error code.
    if (failing == "status") sim::pc.emm.statusAh = 0x80;
    if (failing == "page frame") sim::pc.emm.frameAh = 0x80;
    if (failing == "version") sim::pc.emm.versionAh = 0x84;
    WriteMachineSnapshot();
    EXPECT_EQ(MemoryLines(),
              (Lines{Fact("Conventional Memory", "640K"), Fact("Extended Memory", "3072K")}))
        << failing;
    EXPECT_EQ(sim::pc.emm.calls, c.calls) << failing;
  }
}

TEST_F(MachineSnapshot, APassingManagerIsAskedForItsPageCountsTwice) {
  InstallManager();
  WriteMachineSnapshot();
  // The three presence checks come first, in this order. Function 42h, which returns total and
  // free pages, is called only once they have passed.
  EXPECT_EQ(sim::pc.emm.calls, (std::vector<uint8_t>{0x40, 0x41, 0x46, 0x42, 0x42}));
}

TEST_F(MachineSnapshot, LargeMemoryFiguresAreNeverNegative) {
  // FC00h is 64512 unsigned but would be -1024 as a signed 16-bit number.
  sim::pc.extendedKb = 0xFC00;
  // 2048 pages of 16K are 32768K, one more than a signed 16-bit number can hold. The 2047 free
  // pages give 32752K, just below that limit.
  InstallManager(0x40, 2048, 2047);
  WriteMachineSnapshot();
  EXPECT_EQ(MemoryLines(),
            (Lines{Fact("Conventional Memory", "640K"), Fact("Extended Memory", "64512K"),
                   Fact("Expanded Memory (Total)", "32768K"),
                   Fact("Expanded Memory (Available)", "32752K"),
                   Fact("Expanded Memory Version", "4.0")}));
}

TEST_F(MachineSnapshot, AFailedPageCountEndsTheProgram) {
  InstallManager();
  // Status, page frame and version still answer well, so the manager has already been accepted
  // when this call fails. From then on an error is fatal, unlike a failed presence check.
  sim::pc.emm.pagesAh = 0x80;
  try {
    WriteMachineSnapshot();
    // Reached only if the snapshot returns normally. FAIL leaves the test at once, so the checks
    // below do not run on a program that never ended.
    FAIL() << "the program went on";
  } catch (const sim::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 1);
  }
  EXPECT_EQ(sim::pc.console, "\nEMM fatal error\n");
  // The program ended before any expanded memory line was begun, and what was written earlier is
  // kept.
  EXPECT_EQ(ListingLines().back(), Fact("Extended Memory", "3072K"));
}

struct DosCase {
  int16_t major, minor;
  uint16_t country;
  std::string version, countryText;
};

TEST_F(MachineSnapshot, DosVersionAndCountryCode) {
  // A minor version of 0 prints as one digit and 30 as two, while the country code is filled with
  // zeros to three digits: 44 becomes 044.
  const DosCase cases[] = {
      {3, 30, 1, "3.30", "001"},
      {5, 0, 44, "5.0", "044"},
      {5, 0, 358, "5.0", "358"},
      // DOS 2 returns no country code: the default, USA, is shown.
      {2, 11, 44, "2.11", "001"},
  };
  for (const DosCase& c : cases) {
    SetUp();
    // These are the program's own variables, and SetUp puts 5.0 in them, so they must be set after
    // it.
    dosMajor = c.major;
    dosMinor = c.minor;
    sim::pc.country = c.country;
    WriteMachineSnapshot();
    Lines lines = ListingLines();
    EXPECT_EQ(lines[4], Fact("MS DOS Version", c.version));
    EXPECT_EQ(lines[5], Fact("Country Code", c.countryText));
  }
}

TEST_F(MachineSnapshot, EquipmentWordFields) {
  // Printers are in bits 14-15, the games adaptor in bit 12, serial ports in bits 9-11, drives
  // less one in bits 6-7 and the coprocessor in bit 1. 4263h thus gives 1 printer, 1 port, 2
  // drives and a coprocessor. Bit 0, which tells whether there are drives at all, is not
  // consulted: with it clear, 0000h still shows 1 drive and DFC0h shows 4.
  const std::pair<uint16_t, Lines> cases[] = {
      {0x4263,
       {Fact("Floppy Disk Drives", "2"), Fact("Printers", "1"), Fact("RS-232 Ports", "1"),
        Fact("Maths Coprocessor?", "Yes"), Fact("Games Adaptor?", "No")}},
      {0x0000,
       {Fact("Floppy Disk Drives", "1"), Fact("Printers", "0"), Fact("RS-232 Ports", "0"),
        Fact("Maths Coprocessor?", "No"), Fact("Games Adaptor?", "No")}},
      {0xDFC0,
       {Fact("Floppy Disk Drives", "4"), Fact("Printers", "3"), Fact("RS-232 Ports", "7"),
        Fact("Maths Coprocessor?", "No"), Fact("Games Adaptor?", "Yes")}},
  };
  for (const auto& [equipment, expected] : cases) {
    SetUp();
    sim::pc.equipment = equipment;
    WriteMachineSnapshot();
    EXPECT_EQ(EquipmentLines(), expected) << std::hex << equipment;
  }
}

}  // namespace
