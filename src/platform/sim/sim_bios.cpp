// BIOS, driver and screen-backend services of the simulated PC.
#include <cstring>

#include "platform/bios.h"
#include "platform/screen_backend.h"
#include "platform/sim/sim.h"

using sim::pc;

namespace {

// Answers video, keyboard, memory, expanded-memory and mouse calls from the shared pc object, so a
// caller sees whatever machine its fields describe. Byte reads turn segment and offset into one
// linear key for the sparse pc.memory map. Mode changes, EMM calls and mouse calls are also
// appended to lists in pc, which keep their order.
constexpr uint16_t kConfigSegment = 0xF000;
constexpr uint16_t kConfigOffset = 0xE6F5;

// With A20 off, addresses wrap at 1 MB: FFFF:0010 gives 0x100000, masked to 0. With it on, the
// same pair stays 0x100000.
uint32_t Linear(uint16_t segment, uint16_t offset) {
  uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
  return pc.a20 ? linear : linear & 0xFFFFF;
}

}  // namespace

uint8_t BiosGetVideoMode() { return pc.videoMode; }

void BiosSetVideoMode(uint8_t mode) {
  pc.modesSet.push_back(mode);
  pc.videoMode = mode;
}

uint16_t BiosReadKeyboard() {
  sim::NoteStatusLine();
  // An empty queue throws instead of waiting, since nothing could add a key while the caller is
  // blocked here.
  if (pc.keys.empty()) throw sim::OutOfKeys{};
  uint16_t key = pc.keys.front();
  pc.keys.pop_front();
  return key;
}

uint16_t BiosGetEquipment() { return pc.equipment; }
uint16_t BiosGetMemorySize() { return pc.memoryKb; }
uint16_t BiosGetExtendedMemorySize() { return pc.extendedKb; }

bool BiosGetSystemConfiguration(uint16_t* segment, uint16_t* offset) {
  if (!pc.hasConfigTable) return false;
  uint32_t base = Linear(kConfigSegment, kConfigOffset);
  // The table is copied in at each call, so BiosReadByte finds its ten bytes at the address handed
  // back.
  for (int i = 0; i < 10; ++i) pc.memory[base + i] = pc.configTable[i];
  *segment = kConfigSegment;
  *offset = kConfigOffset;
  return true;
}

uint8_t BiosReadByte(uint16_t segment, uint16_t offset) {
  uint32_t linear = Linear(segment, offset);
  uint32_t name = static_cast<uint32_t>(pc.emmVectorSegment) * 16 + 10;
  // The eight name bytes at offset 10 of the EMM segment take precedence over pc.memory; segment 0
  // means no driver.
  if (pc.emmVectorSegment && linear >= name && linear < name + 8)
    return static_cast<uint8_t>(pc.emm.deviceName[linear - name]);
  auto it = pc.memory.find(linear);
  return it == pc.memory.end() ? 0 : it->second;
}

EmmRegisters EmmCall(uint8_t function) {
  pc.emm.calls.push_back(function);
  const sim::Emm& e = pc.emm;
  switch (function) {
    case 0x40:
      return {static_cast<uint16_t>(e.statusAh << 8), 0, 0};
    case 0x41:
      return {static_cast<uint16_t>(e.frameAh << 8), 0xD000, 0};
    case 0x42:
      return {static_cast<uint16_t>(e.pagesAh << 8), e.freePages, e.totalPages};
    case 0x46:
      return {static_cast<uint16_t>(e.versionAh << 8 | e.version), 0, 0};
    default:
      // Status 0x84 in the high byte is the EMM's answer to an undefined function code.
      return {0x8400, 0, 0};
  }
}

MouseRegisters MouseCall(MouseRegisters in) {
  pc.mouse.calls.push_back(in.ax);
  const sim::Mouse& m = pc.mouse;
  MouseRegisters out = in;
  if (in.ax == 0) {
    out.ax = m.resetAx;
    // The button count is given only when the reset reports a driver with 0xFFFF.
    out.bx = m.resetAx == 0xFFFF ? m.buttons : 0;
  } else if (!m.oldDriver && in.ax == 0x23) {
    out.bx = m.language;
  } else if (!m.oldDriver && in.ax == 0x24) {
    out.bx = static_cast<uint16_t>(m.major << 8 | m.minor);
    out.cx = static_cast<uint16_t>(m.type << 8 | m.irq);
  }
  return out;
}

int ProcessorClass() { return pc.processorClass; }

void ScreenBackendOpen() {}
void ScreenBackendClose() {}
void ScreenBackendPresent(bool) { sim::NoteStatusLine(); }
