// The BIOS lines of the machine snapshot: release date, system model and,
// where the BIOS has a system configuration table, its revision and features.
#include <cstdint>

#include "machine/machine_snapshot.h"
#include "platform/bios.h"
#include "report/page_layout.h"

namespace {

constexpr int kDateBytes = 15;
constexpr int kTableBytes = 10;

struct BiosConfiguration {
  uint8_t model;
  uint8_t submodel;
  uint8_t revision;
  uint8_t features;  // feature information byte 1
  bool tableRead;
};

struct FeatureLine {
  uint8_t mask;
  const char* format;
};
constexpr FeatureLine kFeatureLines[] = {
    {0x02, "\t\tMicro Channel Implemented ............ %s\r\n"},
    {0x04, "\t\tExtended BIOS Data Area Allocated .... %s\r\n"},
    {0x08, "\t\tWait for external event available .... %s\r\n"},
    {0x10, "\t\tKeyboard Intercept Available ......... %s\r\n"},
    {0x20, "\t\tReal-time Clock ...................... %s\r\n"},
    {0x40, "\t\tSlave 8259 Present ................... %s\r\n"},
    {0x80, "\t\tDMA Channel 3 Used ................... %s\r\n"},
};

// The date is read past its eight characters up to FFFF:0013, the last four
// bytes lying beyond the first megabyte (address line 20 decides what they
// are). A byte of 80h or more ends the text. A control character would put a
// line end or a form feed of its own into the listing, so it shows as '?'.
void ReadBiosDate(char (&text)[kDateBytes + 1]) {
  for (int i = 0; i < kDateBytes; ++i) {
    uint8_t byte = BiosReadByte(0xFFFF, static_cast<uint16_t>(5 + i));
    if (byte >= 0x80) byte = 0;
    if (byte != 0 && byte < 0x20) byte = '?';
    text[i] = static_cast<char>(byte);
  }
  text[kDateBytes] = '\0';
}

BiosConfiguration ReadConfiguration() {
  BiosConfiguration config{BiosReadByte(0xF000, 0xFFFE), 0, 0, 0, false};
  // Only AT-class BIOSes may know the call.
  if (ProcessorClass() < 2) return config;
  uint16_t segment = 0;
  uint16_t offset = 0;
  if (!BiosGetSystemConfiguration(&segment, &offset)) return config;
  uint8_t table[kTableBytes];
  for (int i = 0; i < kTableBytes; ++i)
    table[i] = BiosReadByte(segment, static_cast<uint16_t>(offset + i));
  config = {table[2], table[3], table[4], table[5], true};
  return config;
}

}  // namespace

void WriteBiosReport() {
  char date[kDateBytes + 1];
  ReadBiosDate(date);
  ListingWrite("\t\tBIOS Date ............................ %s\r\n", date);
  BiosConfiguration config = ReadConfiguration();
  ListingWrite("\t\tSystem Model ......................... $%2.2X%2.2X\r\n", config.model,
               config.submodel);
  if (!config.tableRead) return;
  ListingWrite("\t\tBIOS Revision Level .................. %d\r\n", config.revision);
  for (const FeatureLine& line : kFeatureLines)
    ListingWrite(line.format, (config.features & line.mask) ? "Yes" : "No");
}
