// PC BIOS and driver services: video mode, keyboard, equipment and memory,
// system configuration table and ROM bytes, expanded memory manager, mouse
// driver and the processor-class test. The machine snapshot and start-up use
// them; posix answers from the host's facts, sim from the test's settings.
#pragma once
#include <cstdint>

uint8_t BiosGetVideoMode();           // INT 10h 0Fh
void BiosSetVideoMode(uint8_t mode);  // INT 10h 00h: clears the screen

// INT 16h 00h: AL character code in the low byte, AH scan code in the high.
uint16_t BiosReadKeyboard();

uint16_t BiosGetEquipment();           // INT 11h
uint16_t BiosGetMemorySize();          // INT 12h, KB
uint16_t BiosGetExtendedMemorySize();  // INT 15h 88h, KB above 1 MB

// INT 15h C0h: true (carry clear) with ES:BX of the configuration table.
bool BiosGetSystemConfiguration(uint16_t* segment, uint16_t* offset);
// One byte of real-mode memory, with address line 20 as the machine has it.
uint8_t BiosReadByte(uint16_t segment, uint16_t offset);

// Expanded memory manager, INT 67h with AH = function.
struct EmmRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t dx;
};
EmmRegisters EmmCall(uint8_t function);

// Mouse driver, INT 33h.
struct MouseRegisters {
  uint16_t ax;
  uint16_t bx;
  uint16_t cx;
  uint16_t dx;
};
MouseRegisters MouseCall(MouseRegisters in);

// The FLAGS test: 0 8088/8086, 1 80186, 2 80286, 3 80386 or later.
int ProcessorClass();
