// The head of the machine snapshot: clock, processor, DOS, country, memory,
// expanded memory and equipment lines, then the BIOS and mouse reports.
#include "machine/machine_snapshot.h"

#include <cstdint>

#include "platform/bios.h"
#include "platform/dos.h"
#include "report/page_layout.h"
#include "state/run_state.h"

namespace {

constexpr const char* kProcessorNames[] = {"8088/8086", "80186", "80286", "80386"};
constexpr char kEmmDeviceName[] = "EMMXXXX0";
constexpr uint16_t kEmmNameOffset = 10;
constexpr uint8_t kEmmMinimumVersion = 0x32;  // LIM EMS 3.2
constexpr int kEmmFatalStatus = 1;

uint8_t Ah(uint16_t ax) { return static_cast<uint8_t>(ax >> 8); }

const char* ProcessorName(int processorClass) {
  if (processorClass < 0) processorClass = 0;
  if (processorClass > 3) processorClass = 3;
  return kProcessorNames[processorClass];
}

const char* YesNo(bool yes) { return yes ? "Yes" : "No"; }

// Kilobyte figures are unsigned 16-bit quantities: printed signed, a BIOS
// reporting 64512K above 1 MB or a manager with 2048 pages would show a
// negative memory size.
int Kilobytes(uint16_t kb) { return kb; }

bool EmmDeviceNamePresent() {
  uint16_t segment = DosGetInterruptVectorSegment(0x67);
  for (uint16_t i = 0; i < 8; ++i)
    if (BiosReadByte(segment, kEmmNameOffset + i) != static_cast<uint8_t>(kEmmDeviceName[i]))
      return false;
  return true;
}

// The checks run in order and the first failure ends the test, so a missing
// manager is never called. The version byte holds the major number in its
// high nibble.
bool ExpandedMemoryPresent(uint8_t* version) {
  if (!EmmDeviceNamePresent()) return false;
  if (Ah(EmmCall(0x40).ax) != 0) return false;
  if (Ah(EmmCall(0x41).ax) != 0) return false;
  EmmRegisters answer = EmmCall(0x46);
  if (Ah(answer.ax) != 0) return false;
  *version = static_cast<uint8_t>(answer.ax);
  return *version >= kEmmMinimumVersion;
}

EmmRegisters UnallocatedPageCount() {
  EmmRegisters pages = EmmCall(0x42);
  if (Ah(pages.ax) != 0) {
    DosConsoleWrite("\nEMM fatal error\n");
    DosExit(kEmmFatalStatus);
  }
  return pages;
}

void WriteExpandedMemory() {
  uint8_t version = 0;
  if (!ExpandedMemoryPresent(&version)) return;
  uint16_t total = static_cast<uint16_t>(UnallocatedPageCount().dx << 4);
  ListingWrite("\t\tExpanded Memory (Total) .............. %dK\r\n", Kilobytes(total));
  uint16_t available = static_cast<uint16_t>(UnallocatedPageCount().bx << 4);
  ListingWrite("\t\tExpanded Memory (Available) .......... %dK\r\n", Kilobytes(available));
  ListingWrite("\t\tExpanded Memory Version .............. %d.%d\r\n", version / 16, version % 16);
}

void WriteClockAndProcessor() {
  DosTimeParts time = DosGetTime();
  DosDateParts date = DosGetDate();
  ListingWrite("\t\tSnapshot taken: %2.2d:%2.2d:%2.2d %2.2d/%2.2d/%2.2d\r\n\r\n", time.hours,
               time.minutes, time.seconds, date.day, date.month, date.year % 100);
  ListingWrite("\t\t\t Machine Configuration:\r\n");
  ListingWrite("\t\tCPU type ............................. %s\r\n",
               ProcessorName(ProcessorClass()));
  ListingWrite("\t\tMS DOS Version ....................... %d.%d\r\n", dosMajor, dosMinor);
}

void WriteCountryAndMemory() {
  uint16_t country = DosGetCountryCode();
  // DOS 2 leaves BX as it was; the program then reports the default, USA.
  if (dosMajor < 3) country = 1;
  ListingWrite("\t\tCountry Code ......................... %3.3d\r\n",
               static_cast<int16_t>(country));
  ListingWrite("\t\tConventional Memory .................. %dK\r\n",
               Kilobytes(BiosGetMemorySize()));
  // An 8088 or 80186 has no extended or expanded memory to ask about; the
  // lines are simply absent, with nothing written in their place.
  if (ProcessorClass() < 2) return;
  ListingWrite("\t\tExtended Memory ...................... %dK\r\n",
               Kilobytes(BiosGetExtendedMemorySize()));
  WriteExpandedMemory();
}

void WriteEquipment() {
  uint16_t equipment = BiosGetEquipment();
  ListingWrite("\t\tFloppy Disk Drives ................... %d\r\n", (equipment >> 6 & 3) + 1);
  ListingWrite("\t\tPrinters ............................. %d\r\n", equipment >> 14 & 3);
  ListingWrite("\t\tRS-232 Ports ......................... %d\r\n", equipment >> 9 & 7);
  ListingWrite("\t\tMaths Coprocessor? ................... %s\r\n", YesNo(equipment & 0x0002));
  ListingWrite("\t\tGames Adaptor? ....................... %s\r\n", YesNo(equipment & 0x1000));
}

}  // namespace

// Writes straight to the listing without counting lines: the snapshot does
// not take room from the first page's program lines.
void WriteMachineSnapshot() {
  WriteClockAndProcessor();
  WriteCountryAndMemory();
  WriteEquipment();
  WriteBiosReport();
  WriteMouseReport();
}
