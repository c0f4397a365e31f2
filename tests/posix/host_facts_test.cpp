// The host's machine facts read from fixture trees of sysfs, /proc, /dev and
// DMI files, and the BIOS and mouse services that answer from them.
#include "platform/posix/machine/host_facts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/scratch.h"
#include "platform/bios.h"
#include "platform/dos.h"

namespace {

namespace fs = std::filesystem;

// An environment variable set (or unset, for nullptr) for one scope; what
// the test found is put back at its end.
class ScopedVariable {
 public:
  // The old value is copied because setenv may invalidate the pointer getenv returned. The name is
  // kept only as a pointer, so it must outlive the object, as the literals here do.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* found = getenv(name);
    hadValue_ = found != nullptr;
    if (hadValue_) saved_ = found;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  // A variable that was unset is removed again, not left behind as an empty string.
  ~ScopedVariable() { hadValue_ ? setenv(name_, saved_.c_str(), 1) : unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  bool hadValue_ = false;
  std::string saved_;
};

#if defined(__x86_64__) || defined(__i386__)
constexpr uint8_t kSlave8259 = 0x40;
#else
constexpr uint8_t kSlave8259 = 0;
#endif

// Stands first in each device list, so the mouse lookup has to pass over a block that has a KEY
// line but no mouse handler.
constexpr const char* kKeyboard =
    "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\n"
    "N: Name=\"AT Translated Set 2 keyboard\"\n"
    "P: Phys=isa0060/serio0/input0\n"
    "H: Handlers=sysrq kbd event0 leds\n"
    "B: EV=120013\n"
    "B: KEY=402000000 3803078f800d001 feffffdfffefffff fffffffffffffffe\n"
    "\n";
// KEY is a bitmap in 64-bit words, highest first. 70000 followed by four words sets bits 256 + 16
// to 18, which are the left, right and middle buttons 272 to 274. The serio Phys marks the PS/2
// connection.
constexpr const char* kPs2Mouse =
    "I: Bus=0011 Vendor=0002 Product=0013 Version=0006\n"
    "N: Name=\"ImPS/2 Generic Wheel Mouse\"\n"
    "P: Phys=isa0060/serio1/input0\n"
    "H: Handlers=mouse0 event2\n"
    "B: EV=7\n"
    "B: KEY=70000 0 0 0 0\n"
    "B: REL=103\n"
    "\n";
constexpr const char* kUsbTablet =
    "I: Bus=0003 Vendor=0627 Product=0001 Version=0001\n"
    "N: Name=\"QEMU QEMU USB Tablet\"\n"
    "P: Phys=usb-0000:00:01.2-1/input0\n"
    "H: Handlers=mouse0 event1\n"
    "B: KEY=70000 0 0 0 0\n"
    "B: ABS=3\n";  // last block, no blank line after it
// KEY=30000 sets only bits 272 and 273, hence two buttons. Phys names ttyS1, the port whose irq
// file supplies the mouse's interrupt.
constexpr const char* kSerialMouse =
    "I: Bus=0013 Vendor=0004 Product=0001 Version=0100\n"
    "N: Name=\"Microsoft Serial Mouse\"\n"
    "P: Phys=ttyS1/serio0/input0\n"
    "H: Handlers=mouse1 event4\n"
    "B: KEY=30000 0 0 0 0\n"
    "\n";

class HostFacts : public ::testing::Test {
 protected:
  // The root the services read from outlives a test, so it goes back to the real one before the
  // scratch tree disappears.
  void TearDown() override { SetMachineFactsRoot("/"); }
  void Put(const std::string& path, const std::string& text) {
    fs::path full = fs::path(root) / path;
    fs::create_directories(full.parent_path());
    std::ofstream(full) << text;
  }
  void MakeDirectory(const std::string& path) { fs::create_directories(fs::path(root) / path); }
  // Type 0 stands for a port with no UART behind it; such a port has its files in sysfs but must
  // not be counted.
  void SerialPort(int n, int type, int irq) {
    std::string dir = "sys/class/tty/ttyS" + std::to_string(n) + "/";
    Put(dir + "type", std::to_string(type) + "\n");
    Put(dir + "irq", std::to_string(irq) + "\n");
  }
  // A desktop PC: DMI data, a clock, a floppy, a printer, two of four serial
  // ports fitted, a keyboard and a PS/2 wheel mouse.
  void Desktop() {
    Put("proc/meminfo", "MemTotal:        8043112 kB\nMemFree:         1000000 kB\n");
    Put("proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
    Put("sys/class/dmi/id/bios_date", "03/14/2019\n");
    Put("sys/class/dmi/id/bios_version", "1.2.3\n");
    MakeDirectory("sys/class/rtc/rtc0");
    MakeDirectory("sys/block/fd0");
    MakeDirectory("sys/block/sda");
    MakeDirectory("sys/class/printer/lp0");
    // Ports 0 and 1 get type 4, ports 2 and 3 type 0; the interrupts alternate 4, 3, 4, 3.
    for (int n = 0; n < 4; ++n) SerialPort(n, n < 2 ? 4 : 0, n % 2 ? 3 : 4);
    Put("proc/bus/input/devices", std::string(kKeyboard) + kPs2Mouse);
  }
  // A virtual machine: no DMI data, no clock, placeholder serial ports and
  // a USB tablet for a pointer.
  void VirtualMachine() {
    Put("proc/meminfo", "MemTotal:           9216 kB\n");
    Put("proc/sys/kernel/osrelease", "5.10.0\n");
    for (int n = 0; n < 4; ++n) SerialPort(n, 0, 4);
    MakeDirectory("sys/block/vda");
    Put("proc/bus/input/devices", std::string(kKeyboard) + kUsbTablet);
  }
  // Must be declared before root, whose initializer asks it for the path.
  test::TempDir scratch{"host-facts"};
  std::string root = scratch.path();
};

TEST_F(HostFacts, DesktopWithDmiDataPs2MouseAndTwoSerialPorts) {
  Desktop();
  // 15360 is 15 * 1024, the 15 MB between 1 MB and 16 MB; the fixture's MemTotal is far above
  // that.
  EXPECT_EQ(HostExtendedMemoryKb(root), 15360);  // capped as an AT BIOS caps it
  // Coprocessor, one floppy, two serial ports, one printer, no joystick.
  EXPECT_EQ(HostEquipmentWord(root), 0x4403);
  HostBios bios = HostBiosFacts(root);
  EXPECT_TRUE(bios.present);
  // The four-digit year loses its century to fit the eight characters of a ROM date.
  EXPECT_STREQ(bios.date, "03/14/19");
  EXPECT_EQ(bios.revision, 1);
  EXPECT_EQ(bios.features, 0x20 | kSlave8259);
  HostMouse mouse = HostMouseFacts(root);
  EXPECT_TRUE(mouse.present);
  EXPECT_EQ(mouse.buttons, 3);
  EXPECT_EQ(mouse.type, 4);
  // 0 is the answer for a PS/2 mouse, distinct from the kUnknownIrq of a USB pointer.
  EXPECT_EQ(mouse.irq, 0);
  // The driver version is the kernel release: 6.1.0-18-amd64 gives 6 and 1.
  EXPECT_EQ(mouse.driverMajor, 6);
  EXPECT_EQ(mouse.driverMinor, 1);
}

TEST_F(HostFacts, VirtualMachineWithoutDmiData) {
  VirtualMachine();
  // The first megabyte is not extended memory: 9216 - 1024 leaves 8192, below the cap.
  EXPECT_EQ(HostExtendedMemoryKb(root), 9216 - 1024);
  // Only the coprocessor bit is left: vda is no floppy and all four ports have type 0.
  EXPECT_EQ(HostEquipmentWord(root), 0x0002);
  HostBios bios = HostBiosFacts(root);
  EXPECT_FALSE(bios.present);
  EXPECT_STREQ(bios.date, "");
  EXPECT_EQ(bios.features, 0);
  // A USB pointer: the type and the interrupt line are unknown.
  HostMouse mouse = HostMouseFacts(root);
  EXPECT_TRUE(mouse.present);
  // The tablet's block ends with the text instead of a blank line and must still be taken in.
  EXPECT_EQ(mouse.buttons, 3);
  EXPECT_EQ(mouse.type, 0);
  EXPECT_EQ(mouse.irq, kUnknownIrq);
  EXPECT_EQ(mouse.driverMajor, 5);
  EXPECT_EQ(mouse.driverMinor, 10);
}

TEST_F(HostFacts, ContainerWithNoneOfThemReportsAbsence) {
  EXPECT_EQ(HostExtendedMemoryKb(root), 0);
  // The coprocessor bit does not depend on any file in the tree.
  EXPECT_EQ(HostEquipmentWord(root), 0x0002);
  EXPECT_FALSE(HostBiosFacts(root).present);
  EXPECT_FALSE(HostMouseFacts(root).present);
}

TEST_F(HostFacts, SerialMouseTakesTheInterruptOfItsPort) {
  SerialPort(1, 4, 3);
  Put("proc/bus/input/devices", std::string(kKeyboard) + kSerialMouse);
  HostMouse mouse = HostMouseFacts(root);
  EXPECT_TRUE(mouse.present);
  EXPECT_EQ(mouse.buttons, 2);
  EXPECT_EQ(mouse.type, 2);
  // The 3 comes from ttyS1/irq, reached through the ttyS1 in the mouse's Phys line.
  EXPECT_EQ(mouse.irq, 3);
}

TEST_F(HostFacts, EquipmentCountsAreCappedToTheirBits) {
  for (int n = 0; n < 9; ++n) SerialPort(n, 4, 4);
  for (const char* fd : {"fd0", "fd1", "fd2", "fd3", "fd4"})
    MakeDirectory(std::string("sys/block/") + fd);
  for (const char* lp : {"printer/lp0", "printer/lp1", "usbmisc/lp0", "usbmisc/lp1"})
    MakeDirectory(std::string("sys/class/") + lp);
  MakeDirectory("sys/class/input/js0");
  // Nine ports are held to 7 (0x0E00), five floppies to 4, stored as 3 (0x00C0), and four printers
  // from both directories to 3 (0xC000). The joystick adds 0x1000, the coprocessor and floppy bits
  // 0x0003.
  EXPECT_EQ(HostEquipmentWord(root), 0xDEC3);
}

TEST_F(HostFacts, SerialPortsFromTheDriverTableWhenSysfsHasNoTypes) {
  Put("proc/tty/driver/serial",
      "serinfo:1.0 driver revision:\n"
      "0: uart:16550A port:000003F8 irq:4 tx:0 rx:0\n"
      "1: uart:unknown port:000002F8 irq:3\n"
      "2: uart:16550A port:000003E8 irq:4 tx:0 rx:0\n");
  // The line with uart:unknown is not counted, so three lines give two ports (0x0400) beside the
  // coprocessor bit.
  EXPECT_EQ(HostEquipmentWord(root), 0x0402);
}

TEST_F(HostFacts, BiosDateAndRevisionForms) {
  struct Case {
    const char* date;
    const char* version;
    const char* text;
    uint8_t revision;
  };
  // Only a plain MM/DD/YYYY date is shortened; other text is cut after eight characters, so the
  // one with trailing bytes ends in 19, not 91. The revision is the version's leading number, or 0
  // when there is none or it exceeds a byte, as with 0603. An empty date still counts as a BIOS
  // present.
  const Case cases[] = {
      {"01/07/1991", "2.10", "01/07/91", 2},          {"12/31/99", "F.40", "12/31/99", 0},
      {"2019-03-14", "0603", "2019-03-", 0},          {"", "255", "", 255},
      {"01/07/1991\x01x", "1.14.0-2", "01/07/19", 1},
  };
  for (const Case& c : cases) {
    Put("sys/class/dmi/id/bios_date", std::string(c.date) + "\n");
    Put("sys/class/dmi/id/bios_version", std::string(c.version) + "\n");
    HostBios bios = HostBiosFacts(root);
    EXPECT_TRUE(bios.present);
    EXPECT_STREQ(bios.date, c.text) << c.date;
    EXPECT_EQ(bios.revision, c.revision) << c.version;
  }
}

TEST(HostLocale, CountryFromTelephonePrefix) {
  // Anything but a plain number that fits 16 bits falls back to 1: null, empty text, a plus sign,
  // a trailing letter, or 99999.
  const std::pair<const char*, uint16_t> cases[] = {
      {"1", 1},     {"44", 44}, {"358", 358}, {"", 1},
      {nullptr, 1}, {"+44", 1}, {"4x", 1},    {"99999", 1},
  };
  for (const auto& [prefix, code] : cases)
    EXPECT_EQ(CountryFromTelephonePrefix(prefix), code) << (prefix ? prefix : "null");
}

TEST(HostLocale, MouseLanguageOfLocaleNames) {
  // Only the language part counts, so nl_BE is Dutch. Languages without a number of their own
  // share 9, and ast_ES shows that the whole code is compared, not its last part or territory.
  const std::pair<const char*, uint16_t> cases[] = {
      {"C", 0},           {"C.UTF-8", 0},     {"POSIX", 0},       {"", 0},
      {"en_GB.UTF-8", 0}, {"fr_FR", 1},       {"nl_BE.UTF-8", 2}, {"de_DE@euro", 3},
      {"sv_SE", 4},       {"fi_FI.UTF-8", 5}, {"es_ES", 6},       {"pt_BR.UTF-8", 7},
      {"it", 8},          {"ja_JP.UTF-8", 9}, {"ast_ES", 9},
  };
  for (const auto& [name, language] : cases) EXPECT_EQ(MouseLanguageOf(name), language) << name;
}

TEST(HostLocale, MessagesCategoryOutranksLang) {
  ScopedVariable messages("LC_MESSAGES", "it_IT.UTF-8");
  ScopedVariable lang("LANG", "de_DE.UTF-8");
  {
    // LC_ALL is unset here because a value from the caller's environment would outrank both
    // variables above; the block ends before LC_ALL is set for the second check.
    ScopedVariable all("LC_ALL", nullptr);
    EXPECT_EQ(HostMouseLanguage(), 8);
  }
  ScopedVariable all("LC_ALL", "fi_FI");
  EXPECT_EQ(HostMouseLanguage(), 5);
}

// The services the snapshot calls, on the desktop tree.
TEST_F(HostFacts, BiosServicesShowTheDmiDataAsRomBytesAndTable) {
  Desktop();
  SetMachineFactsRoot(root);
  EXPECT_EQ(BiosGetEquipment(), 0x4403);
  std::string date;
  // FFFF:0005 is linear address FFFF5, where a PC ROM keeps its date. Eight characters and a zero
  // byte put the model byte 0xFC at FFFFE; the last five reads give zeros.
  for (uint16_t i = 0; i < 15; ++i) date += static_cast<char>(BiosReadByte(0xFFFF, 5 + i));
  // The explicit length 10 keeps the embedded zero and the model byte, which a plain C string
  // would lose.
  EXPECT_EQ(date, std::string("03/14/19\0\xFC", 10) + std::string(5, '\0'));
  uint16_t segment = 0, offset = 0;
  ASSERT_TRUE(BiosGetSystemConfiguration(&segment, &offset));
  uint8_t table[10];
  for (int i = 0; i < 10; ++i) table[i] = BiosReadByte(segment, static_cast<uint16_t>(offset + i));
  // The first word, 8, counts the bytes after it; then come model 0xFC, submodel 0, revision 1
  // from version 1.2.3, the feature byte and four zeros.
  const uint8_t expected[10] = {8, 0, 0xFC, 0, 1, static_cast<uint8_t>(0x20 | kSlave8259),
                                0, 0, 0,    0};
  EXPECT_TRUE(std::equal(table, table + 10, expected));
  EXPECT_EQ(ProcessorClass(), 3);
  EXPECT_EQ(BiosGetMemorySize(), 640);
  EXPECT_EQ(BiosGetExtendedMemorySize(), 15360);
}

TEST_F(HostFacts, WithoutDmiDataThereIsNoTableAndNoDate) {
  VirtualMachine();
  SetMachineFactsRoot(root);
  BiosGetEquipment();
  uint16_t segment = 0, offset = 0;
  EXPECT_FALSE(BiosGetSystemConfiguration(&segment, &offset));
  // F000:FFF5 is the same linear address as FFFF:0005. The date is blank, yet the model byte below
  // still answers 0xFC.
  EXPECT_EQ(BiosReadByte(0xF000, 0xFFF5), 0);
  EXPECT_EQ(BiosReadByte(0xF000, 0xFFFE), 0xFC);
}

TEST_F(HostFacts, NoExpandedMemoryManager) {
  EXPECT_EQ(DosGetInterruptVectorSegment(0x67), 0);
  // A program detects the manager by a device name at offset 10 of the vector's segment; with
  // segment 0 these eight bytes must not spell one.
  for (uint16_t i = 0; i < 8; ++i) EXPECT_EQ(BiosReadByte(0, 10 + i), 0);
  // The EMS status comes back in the high byte of AX, where a nonzero value means failure.
  EXPECT_EQ(EmmCall(0x40).ax >> 8, 0x84);
}

TEST_F(HostFacts, MouseDriverAnswersFromTheInputDevices) {
  Desktop();
  SetMachineFactsRoot(root);
  ScopedVariable language("LC_ALL", "nl_NL.UTF-8");
  MouseRegisters reset = MouseCall({0, 0, 0, 0});
  EXPECT_EQ(reset.ax, 0xFFFF);
  EXPECT_EQ(reset.bx, 3);
  // BX goes in as 0xFFFF so that the 2 for Dutch can only have been written by the call.
  EXPECT_EQ(MouseCall({0x23, 0xFFFF, 0, 0}).bx, 2);
  MouseRegisters version = MouseCall({0x24, 0, 0xFFFF, 0});
  // BX packs the version as major and minor bytes, 6 and 1; CX below packs type 4 high and
  // interrupt 0 low.
  EXPECT_EQ(version.bx, 0x0601);
  EXPECT_EQ(version.cx, 0x0400);
}

TEST_F(HostFacts, NoMouseLeavesTheRegistersAsNoDriverWould) {
  // The empty tree hides whatever mouse the machine running the test has.
  SetMachineFactsRoot(root);
  EXPECT_EQ(MouseCall({0, 0, 0, 0}).ax, 0);
  // Recognizable values in BX and CX show that the call hands them back untouched.
  MouseRegisters in{0x24, 0x1234, 0x5678, 0};
  MouseRegisters out = MouseCall(in);
  EXPECT_EQ(out.bx, 0x1234);
  EXPECT_EQ(out.cx, 0x5678);
}

}  // namespace
