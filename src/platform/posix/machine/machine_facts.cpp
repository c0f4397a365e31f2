// The BIOS, expanded-memory, mouse-driver and processor services on Linux,
// answered from the host's facts: a real-mode PC seen through sysfs, /proc,
// DMI data and the locale.
#include <string>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/posix/machine/host_facts.h"

namespace {

constexpr uint32_t kDateAddress = 0xFFFF5;   // F000:FFF5
constexpr uint32_t kModelAddress = 0xFFFFE;  // F000:FFFE
constexpr uint8_t kModelAt = 0xFC;
constexpr uint16_t kTableSegment = 0xF000;
constexpr uint16_t kTableOffset = 0xE6F5;  // where AT BIOSes keep the table
constexpr uint32_t kTableAddress = kTableSegment * 16u + kTableOffset;
constexpr int kTableBytes = 10;

std::string factsRoot = "/";
HostBios bios;
bool biosRead = false;
HostMouse mouse;

const HostBios& Bios() {
  if (!biosRead) {
    bios = HostBiosFacts(factsRoot);
    biosRead = true;
  }
  return bios;
}

uint8_t TableByte(int index) {
  const uint8_t table[kTableBytes] = {8, 0, kModelAt, 0, Bios().revision, Bios().features,
                                      0, 0, 0,        0};
  return table[index];
}

}  // namespace

void SetMachineFactsRoot(const std::string& root) {
  factsRoot = root;
  biosRead = false;
  mouse = HostMouse{};
}

int ProcessorClass() { return 3; }  // every 32- and 64-bit processor passes as a 386
uint16_t BiosGetMemorySize() { return 640; }
uint16_t BiosGetExtendedMemorySize() { return HostExtendedMemoryKb(factsRoot); }

// The snapshot asks for the equipment word just before its BIOS lines, so
// each snapshot reads the DMI data afresh.
uint16_t BiosGetEquipment() {
  biosRead = false;
  return HostEquipmentWord(factsRoot);
}

bool BiosGetSystemConfiguration(uint16_t* segment, uint16_t* offset) {
  if (!Bios().present) return false;
  *segment = kTableSegment;
  *offset = kTableOffset;
  return true;
}

// Only the ROM bytes the host can stand for exist; all other memory reads 0.
// Address line 20 is on, as on every machine that runs Linux.
uint8_t BiosReadByte(uint16_t segment, uint16_t offset) {
  uint32_t linear = segment * 16u + offset;
  if (linear >= kDateAddress && linear < kDateAddress + 8)
    return static_cast<uint8_t>(Bios().date[linear - kDateAddress]);
  if (linear == kModelAddress) return kModelAt;
  if (Bios().present && linear >= kTableAddress && linear < kTableAddress + kTableBytes)
    return TableByte(static_cast<int>(linear - kTableAddress));
  return 0;
}

// No expanded-memory manager: the vector of INT 67h is null, so the presence
// test finds no device name, and a call would report "function not supported".
uint16_t DosGetInterruptVectorSegment(uint8_t) { return 0; }
EmmRegisters EmmCall(uint8_t) { return {0x8400, 0, 0}; }

uint16_t DosGetCountryCode() { return HostCountryCode(); }

// The driver always answers, so the reset call never hangs as on a PC with a
// null INT 33h vector. Without a mouse the other calls leave the registers as
// they were, as with no driver.
MouseRegisters MouseCall(MouseRegisters in) {
  MouseRegisters out = in;
  if (in.ax == 0) {
    mouse = HostMouseFacts(factsRoot);
    out.ax = mouse.present ? 0xFFFF : 0;
    out.bx = mouse.present ? mouse.buttons : 0;
  } else if (mouse.present && in.ax == 0x23) {
    out.bx = HostMouseLanguage();
  } else if (mouse.present && in.ax == 0x24) {
    out.bx = static_cast<uint16_t>(mouse.driverMajor << 8 | mouse.driverMinor);
    out.cx = static_cast<uint16_t>(mouse.type << 8 | mouse.irq);
  }
  return out;
}
